#pragma once

// What every area of the model shares: the ways to store a value it holds.
// Each area names its observed properties in its own `Field` enum and
// announces a change with its own `changed(Field)` signal, so a screen that
// listens to one area can only name that area's fields; the root announces
// only its own.
//
// - `assign` stores a value equal to the stored one silently and announces
//   any other.
// - `assignAlways` announces every write, for the types that have no
//   equality (reports, cleanup results).
// - `touch` announces a change made in place (a set grown by one, a map
//   entry replaced), even one that left the value as it was.
// - `keep` stores a value no screen draws (a service, a pending call, a
//   running search, a stop flag) and announces nothing: it has no field.
//
// Every property belongs to the GUI thread: a write from elsewhere is a
// programming error and asserts.
//
// moc reads no templates, so the base is a plain template over the area
// (`class DiskArea final : public AreaOf<DiskArea>`), and the area itself
// declares `Field` (with `Q_ENUM`) and the `changed(Field)` signal the
// helpers emit.

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <utility>

namespace lanternwick {

template <typename Self>
class AreaOf : public QObject {
 public:
  using QObject::QObject;

 protected:
  // `field` is deduced because `Self` is not yet complete where the base is
  // named; a field of another area doesn't convert to `Self::Field`, so
  // naming one fails to compile.
  template <typename T, typename U, typename F>
  void assign(T& stored, U&& value, F field) {
    assertGUIThread();
    if (stored == value) {
      stored = std::forward<U>(value);
      return;
    }
    stored = std::forward<U>(value);
    announce(field);
  }

  template <typename T, typename U, typename F>
  void assignAlways(T& stored, U&& value, F field) {
    assertGUIThread();
    stored = std::forward<U>(value);
    announce(field);
  }

  template <typename F>
  void touch(F field) {
    assertGUIThread();
    announce(field);
  }

  template <typename T, typename U>
  void keep(T& stored, U&& value) {
    assertGUIThread();
    stored = std::forward<U>(value);
  }

  void assertGUIThread() const { Q_ASSERT(QThread::currentThread() == thread()); }

 private:
  template <typename F>
  void announce(F field) {
    emit static_cast<Self*>(this)->changed(field);
  }
};

}  // namespace lanternwick
