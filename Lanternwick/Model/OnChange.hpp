#pragma once

// The one shape of "draw again when these values change": `action` runs,
// in `receiver`'s thread and only while it lives, each time `area` announces
// one of `fields`.

#include <QObject>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace lanternwick {

template <typename Observed, typename Action>
QMetaObject::Connection onChange(Observed& area, std::initializer_list<typename Observed::Field> fields,
                                 QObject* receiver, Action action) {
  return QObject::connect(&area, &Observed::changed, receiver,
                          [watched = std::vector<typename Observed::Field>(fields),
                           action = std::move(action)](typename Observed::Field field) {
                            if (std::ranges::find(watched, field) != watched.end()) action();
                          });
}

}  // namespace lanternwick
