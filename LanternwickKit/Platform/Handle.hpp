#pragma once

// The owner of a handle that is not a file descriptor: a directory stream, an
// ICU object, anything a C library opens and later closes through one function.
//
//   using Directory = Handle<DIR, ::closedir>;
//   Directory proc(::opendir("/proc"));
//
// A null handle is never closed. Movable, never copied.

#include <memory>

namespace lanternwick {

template <auto close>
struct HandleCloser {
  template <typename T>
  void operator()(T* handle) const {
    close(handle);
  }
};

template <typename T, auto close>
using Handle = std::unique_ptr<T, HandleCloser<close>>;

}  // namespace lanternwick
