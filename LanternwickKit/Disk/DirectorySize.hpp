#pragma once

// How much disk a folder tree really takes: the space allocated to it, not the
// files' lengths, with a hard-linked file counted in proportion to its links,
// so that a tree is credited with about what deleting it would free.
//
// The walk never follows a symbolic link (a link at the root measures the
// link), never leaves the root's file system (a mount, or a btrfs subvolume,
// which has a device number of its own, is not entered), and visits each
// folder once. Blocks that a reflinked copy (btrfs, XFS) shares with its
// original are counted in full on both sides. Stateless; safe on any thread.

#include <cstdint>
#include <string>

namespace lanternwick::DirectorySize {

// The allocated bytes of the tree at `path`: each entry's 512-byte blocks, a
// non-folder entry with n hard links adding its blocks ÷ n, so that its links
// inside one tree count about once. Unreadable entries and folders are left
// out; a path that cannot be looked at measures 0.
int64_t size(const std::string& path);

// A cheap fingerprint of a folder: its own modification time, the number of
// its direct entries and the latest modification time among them, as
// "1712345678.25|412|1712345600.5". No link is followed; a missing time is 0.0
// and a folder that cannot be listed has no entries, so a missing path gives
// "0.0|0|0.0". A change deeper than the direct entries does not show.
std::string signature(const std::string& path);

}  // namespace lanternwick::DirectorySize
