// The keys that users of Unix pagers reach for first, each an alias of something the viewer
// already does. Only a run with the pager's conventions (dorsik) looks them up; drk's keys are
// the viewer's own alone.
#pragma once

#include <array>
#include <optional>

#include "screen/keys.h"

namespace drk {

enum class PagerAction {
  kKey,        // the viewer's own key `key`, as if it had been typed
  kLeave,      // leave at once, as a press on "Esc-Exit" does
  kNextMatch,  // the next match of the last search text, without the search dialog
};

struct PagerKey {
  KeyCode typed;
  PagerAction action;
  KeyCode key = 0;  // for kKey
};

inline constexpr std::array<PagerKey, 15> kPagerKeys = {{
    {'q', PagerAction::kLeave},
    {' ', PagerAction::kKey, kKeyPgDn},
    {'f', PagerAction::kKey, kKeyPgDn},
    {'b', PagerAction::kKey, kKeyPgUp},
    {'g', PagerAction::kKey, kKeyHome},
    {'<', PagerAction::kKey, kKeyHome},
    {'G', PagerAction::kKey, kKeyEnd},
    {'>', PagerAction::kKey, kKeyEnd},
    {'j', PagerAction::kKey, kKeyDown},
    {'k', PagerAction::kKey, kKeyUp},
    {'/', PagerAction::kKey, kKeyF3},
    {'h', PagerAction::kKey, kKeyF1},
    {'?', PagerAction::kKey, kKeyF1},
    {'n', PagerAction::kNextMatch},
    {'N', PagerAction::kKey, kKeyShiftF3},
}};

constexpr std::optional<PagerKey> PagerKeyFor(KeyCode typed) {
  for (const PagerKey& alias : kPagerKeys) {
    if (alias.typed == typed) return alias;
  }
  return std::nullopt;
}

}  // namespace drk
