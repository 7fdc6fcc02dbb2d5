#pragma once

// Finding any of a few byte strings in raw bytes, the search the transcript
// readers run over every byte of every transcript before they parse a line.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace lanternwick {

// The first position at or after `from` where any of the needles (none of
// them empty) begins; none when no needle occurs. All needles are looked for in
// one pass: each block of positions is tested at once for two bytes of every
// needle, its two rarest in transcripts (the quotes around a JSON key are
// everywhere, a capital or a "_" inside it much rarer), and only positions
// where both match are compared in full. Without AVX2, or with more than eight
// needles, each needle is looked for on its own.
std::optional<std::size_t> findAny(std::string_view bytes, std::size_t from,
                                   const std::vector<std::string_view>& needles);

}  // namespace lanternwick
