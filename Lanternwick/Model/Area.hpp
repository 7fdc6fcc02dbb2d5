#pragma once

// What every area of the model shares: one `changed(Field)` signal and the
// three ways to store an observed value.
//
// - `assign` stores a value equal to the stored one silently and announces
//   any other.
// - `assignAlways` announces every write, for the types that have no
//   equality (reports, cleanup results, service objects).
// - `touch` announces a change made in place (a set grown by one, a map
//   entry replaced), even one that left the value as it was.
//
// Every property belongs to the GUI thread: a write from elsewhere is a
// programming error and asserts.

#include "Lanternwick/Model/Field.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <utility>

namespace lanternwick {

class Area : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void changed(lanternwick::Field field);

 protected:
  template <typename T, typename U>
  void assign(T& stored, U&& value, Field field) {
    assertGUIThread();
    if (stored == value) {
      stored = std::forward<U>(value);
      return;
    }
    stored = std::forward<U>(value);
    emit changed(field);
  }

  template <typename T, typename U>
  void assignAlways(T& stored, U&& value, Field field) {
    assertGUIThread();
    stored = std::forward<U>(value);
    emit changed(field);
  }

  void touch(Field field) {
    assertGUIThread();
    emit changed(field);
  }

  void assertGUIThread() const { Q_ASSERT(QThread::currentThread() == thread()); }
};

}  // namespace lanternwick
