#pragma once

// The trust step before a check starts a command, or contacts an address, that
// a project's own file names. Such a file comes with whatever left the folder
// there (an unpacked archive, a clone, a pull), so each entry runs only once
// the user allowed it as it is now: what it runs or where it goes, and the
// file it came from. A changed or added entry is asked about again.

#include "LanternwickKit/Config/Inventory.hpp"
#include "LanternwickKit/System/AppSettings.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// Whether checking the entry starts or contacts what a project's own file
// names: decided by the file it was read from, never by a folder the file
// names (the user's own files, a per-project section of them included, don't).
bool needsProjectTrust(const Inventory::MCPServer& server);

// One argument as the trust question shows it: as is when it holds only
// characters a shell leaves alone; else in single quotes; and when it holds a
// line break, a control, bidi or invisible character, or bytes that aren't
// UTF-8, in $'…' with each of those written as an escape ("\n", "\u202E",
// "\xFF"), so the boundaries and every character show.
std::string shownArgument(std::string_view argument);

// The entry as the question lists it, never masked (it is the project's own
// text, and the question is whether to run it), each text by
// `shownArgument`. Its first line is what runs, as it will run: the entry's
// env as NAME=value, then the program and the arguments, each with its
// references filled in as the check fills them in; or "Contacts " and the
// whole address without its user part. The lines after it, indented, say
// what that line doesn't: a text filled in and how it was written, the
// headers and token variables an address is sent, the env entries that
// change how programs are found or loaded (a PATH folder judged by where its
// links lead), and a package runner or `python -m`, which runs in the project
// folder and prefers the project's own copies: either can make it run the
// project's own code.
std::vector<std::string> trustEntryLines(const Inventory::MCPServer& server);

// What a yes to the entry allows: a SHA-256 fingerprint of the file it came
// from and of what the check would run (program, arguments, the names and
// values of its env entries, which decide how its references are filled in)
// or reach (address, header names, the variables headers and the token come
// from). The folder it runs in is the project's, which the allowed list is
// kept under.
std::string trustFingerprint(const Inventory::MCPServer& server);

// Whether the entry may be checked: it needs no trust, or the user allowed it as it is.
bool isTrusted(const Inventory::MCPServer& server, const std::vector<TrustedProject>& trusted);

// One project's entries not yet allowed.
struct TrustQuestion {
  std::string project;
  std::vector<std::vector<std::string>> entries;  // by `trustEntryLines`, in entry order, each listed
  std::vector<std::string> fingerprints;          // what a yes adds

  bool operator==(const TrustQuestion&) const = default;
};

// A question per project with entries not yet allowed, in folder order.
std::vector<TrustQuestion> trustQuestions(const std::vector<Inventory::MCPServer>& servers,
                                          const std::vector<TrustedProject>& trusted);

// The trust list with the question's entries allowed.
std::vector<TrustedProject> allowing(std::vector<TrustedProject> trusted, const TrustQuestion& question);

// "Run these commands in ~/code/shop to check them?": the folder they run in.
std::string projectTrustQuestion(const std::string& project, std::string_view home);

// The sentence of a check not made for want of trust.
inline constexpr std::string_view untrustedProjectMessage =
    "Not checked: this project's commands haven't been allowed to run.";

}  // namespace lanternwick
