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

// A cold walk waits on the disk for each folder and each entry's status, so
// more walkers than cores pay off: each keeps one more read in flight (on a
// million-file tree, 16 walkers took 40 % less time than 6, cold). A caller
// that measures several trees at once gives each a share of that.
inline constexpr unsigned mostWalkers = 16;

// The allocated bytes of the tree at `path`: each entry's 512-byte blocks, a
// non-folder entry with n hard links adding its blocks ÷ n, so that its links
// inside one tree count about once. Unreadable entries and folders are left
// out; a path that cannot be looked at measures 0. A large tree is walked by
// up to `walkers` threads (the caller's among them; 0 counts as 1).
int64_t size(const std::string& path, unsigned walkers = mostWalkers);

// A cheap fingerprint of a folder: its own modification time, the number of
// its direct entries and the latest modification time among them, as
// "1712345678.25|412|1712345600.5". No link is followed; a missing time is 0.0
// and a folder that cannot be listed has no entries, so a missing path gives
// "0.0|0|0.0". A change deeper than the direct entries does not show.
std::string signature(const std::string& path);

}  // namespace lanternwick::DirectorySize
