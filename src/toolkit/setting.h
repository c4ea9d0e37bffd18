// Setters that react only when a setting changes.
#pragma once

#include <utility>

namespace qx {

// Stores value in setting; false when the setting held it already:
//     if (assignChanged(shape_, value)) outlineChanged();
template <class T, class U>
bool assignChanged(T& setting, U&& value) {
    if (setting == value) return false;
    setting = std::forward<U>(value);
    return true;
}

}  // namespace qx
