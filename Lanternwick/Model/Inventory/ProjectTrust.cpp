#include "Lanternwick/Model/Inventory/ProjectTrust.hpp"

#include "LanternwickKit/Platform/Signature.hpp"
#include "LanternwickKit/Platform/SystemCalls.hpp"
#include "RuleEngine/Text/DisplayText.hpp"
#include "RuleEngine/Text/PathText.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace lanternwick {
namespace {

bool isPlainCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

// Characters that would hide, fake or reorder what the reader sees, or look
// like a word boundary that isn't one.
bool needsEscape(char32_t c) { return isUnsafeToDisplay(c) || (c > 0x7F && isWhiteSpace(c)); }

std::string hexCode(uint32_t value, int digits) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = hex[value & 0xF];
  return text;
}

// A text of parts no separator can run together: each part with its length.
void addPart(std::string& key, std::string_view part) {
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

}  // namespace

bool needsProjectTrust(const Inventory::MCPServer& server) {
  return server.fromProjectFile && server.project.has_value();
}

std::string shownArgument(std::string_view argument) {
  if (!argument.empty() && std::ranges::all_of(argument, isPlainCharacter)) return std::string(argument);
  bool escapes = !isValidUTF8(argument);
  for (std::size_t offset = 0; !escapes && offset < argument.size();)
    escapes = needsEscape(decodeUTF8(argument, offset));
  if (!escapes) {
    std::string quoted = "'";
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }
  std::string shown = "$'";
  for (std::size_t offset = 0; offset < argument.size();) {
    const std::size_t start = offset;
    const char32_t c = decodeUTF8(argument, offset);
    const std::string_view bytes = argument.substr(start, offset - start);
    if (c == U'\uFFFD' && bytes != "\uFFFD") {
      shown += "\\x" + hexCode(static_cast<unsigned char>(bytes[0]), 2);
    } else if (c == U'\n') {
      shown += "\\n";
    } else if (c == U'\t') {
      shown += "\\t";
    } else if (c == U'\r') {
      shown += "\\r";
    } else if (c == U'\\' || c == U'\'') {
      shown += '\\';
      shown += static_cast<char>(c);
    } else if (needsEscape(c)) {
      shown += c > 0xFFFF ? "\\U" + hexCode(c, 8) : "\\u" + hexCode(c, 4);
    } else {
      shown += bytes;
    }
  }
  return shown + "'";
}

namespace {

// The address without a user part, which may hold a password.
std::string withoutUserPart(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const std::size_t start = scheme + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const std::size_t at = url.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

// Where an absolute folder leads for a program that looks in it: links
// followed one at a time, "." and ".." applied to what they lead to, names
// not there yet kept as written (a runner may make them). Nothing when that
// depends on the process looking (anything under /proc, whose
// /proc/self/cwd is its working folder, the project) or can't be told (a
// link that can't be read, a loop).
std::optional<std::string> resolvedFolder(std::string_view folder) {
  constexpr int mostLinks = 40;
  std::vector<std::string> pending = pathComponents(folder);
  std::ranges::reverse(pending);
  std::string current;  // "" is "/"
  bool missing = false;
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      current.erase(std::min(current.rfind('/'), current.size()));
      continue;
    }
    const std::string next = current + "/" + name;
    if (next.starts_with("/proc/")) return std::nullopt;
    if (!missing) {
      const auto status = statAt(AT_FDCWD, next, false);
      if (!status && status.error().errorNumber != ENOENT && status.error().errorNumber != ENOTDIR) {
        return std::nullopt;
      }
      missing = !status;
      if (status && S_ISLNK(status->st_mode)) {
        const auto target = readLinkAt(AT_FDCWD, next);
        if (!target || ++links > mostLinks) return std::nullopt;
        std::vector<std::string> leads = pathComponents(*target);
        pending.insert(pending.end(), leads.rbegin(), leads.rend());
        if (target->starts_with('/')) current.clear();
        continue;
      }
    }
    current = next;
  }
  return current.empty() ? std::string("/") : current;
}

// Whether a folder of a PATH finds the project's programs: a relative one
// (empty is the working folder, which is the project), one inside it as
// written or once its links are followed, or one whose place depends on the
// process.
bool namesProjectFolder(std::string_view folder, const std::optional<std::string>& project) {
  if (!folder.starts_with('/')) return true;
  if (!project) return false;
  const std::optional<std::string> resolved = resolvedFolder(folder);
  if (!resolved) return true;
  std::vector<std::string> roots = {normalizePath(*project)};
  if (auto resolvedRoot = resolvedFolder(*project)) roots.push_back(std::move(*resolvedRoot));
  return std::ranges::any_of(roots, [&](const std::string& root) {
    return isSameOrInside(normalizePath(folder), root) || isSameOrInside(*resolved, root);
  });
}

// Variables that change which program runs or what it loads before its own
// code: an interpreter's options and search paths, the dynamic loader and the
// C library's loadable parts, a shell's start file, functions and trace
// prompt, git's settings, a build tool's wrappers and flags, a runtime's
// start hooks and settings files, and a package tool's registry and settings
// (npx, pip and uv fetch what they run).
bool changesWhatRuns(const std::string& name, const std::string& value, const std::optional<std::string>& project) {
  if (name == "PATH") {
    for (std::size_t start = 0;;) {
      const std::size_t end = value.find(':', start);
      if (namesProjectFolder(std::string_view(value).substr(start, end - start), project)) return true;
      if (end == std::string::npos) return false;
      start = end + 1;
    }
  }
  constexpr std::string_view names[] = {
      // Interpreters' options, search paths and start files.
      "NODE_OPTIONS", "NODE_PATH", "NODE_REPL_EXTERNAL_MODULE", "PYTHONPATH", "PYTHONSTARTUP", "PYTHONHOME",
      "PYTHONUSERBASE", "PYTHONPYCACHEPREFIX", "PYTHONPLATLIBDIR", "PYTHONBREAKPOINT", "PYTHONWARNINGS", "VIRTUAL_ENV",
      "PERL5OPT", "PERL5LIB", "PERLLIB", "RUBYOPT", "RUBYLIB", "GEM_HOME", "GEM_PATH", "BUNDLE_GEMFILE", "LUA_INIT",
      "LUA_PATH", "LUA_CPATH", "PHPRC", "PHP_INI_SCAN_DIR", "CLASSPATH", "JAVA_HOME", "JAVA_TOOL_OPTIONS",
      "_JAVA_OPTIONS", "JDK_JAVA_OPTIONS",
      // Shells: start files, options and the trace prompt, which is expanded.
      "BASH_ENV", "ENV", "ZDOTDIR", "SHELLOPTS", "BASHOPTS", "PS4", "BASH_LOADABLES_PATH",
      // Where settings are read from; what the C library and OpenSSL load.
      "HOME", "XDG_CONFIG_HOME", "GCONV_PATH", "LOCPATH", "GLIBC_TUNABLES", "OPENSSL_CONF", "OPENSSL_MODULES",
      "OPENSSL_ENGINES",
      // Toolchains that run a wrapper or fetch a toolchain.
      "GOFLAGS", "GOENV", "GOTOOLCHAIN", "GOPROXY", "GOPATH", "GOROOT", "RUSTC_WRAPPER", "RUSTC", "RUSTFLAGS",
      "RUSTUP_TOOLCHAIN", "RUSTUP_HOME"};
  constexpr std::string_view prefixes[] = {"LD_",  "BASH_FUNC_", "GIT_",   "NPM_CONFIG_", "YARN_",    "BUN_",
                                           "PIP_", "UV_",        "CARGO_", "DOTNET_",     "CORECLR_", "COMPLUS_"};
  const std::string upper = uppercased(name);
  return std::ranges::find(names, std::string_view(name)) != std::end(names) ||
         std::ranges::any_of(prefixes, [&](std::string_view prefix) { return upper.starts_with(prefix); });
}

// Tools that, run in a folder, prefer what they find there: a package
// runner takes the project's own installed copy of what it is asked to run,
// and the folder's settings (.npmrc, bunfig.toml, uv.toml, pyproject.toml,
// deno.json) choose registries, preloads and environments.
bool isPackageRunner(std::string_view name) {
  constexpr std::string_view runners[] = {"npx",  "npm", "pnpm", "pnpx",   "yarn",   "bun", "bunx",
                                          "deno", "uv",  "uvx",  "poetry", "pipenv", "pdm", "corepack"};
  return std::ranges::find(runners, name) != std::end(runners);
}

// "python", "python3", "python3.12", "pypy3".
bool isPython(std::string_view name) {
  for (std::string_view stem : {"python", "pypy"}) {
    if (name.starts_with(stem)) {
      return std::ranges::all_of(name.substr(stem.size()), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    }
  }
  return false;
}

// "-m" or "-c" when Python is told to run a module or a text: either way it
// puts its working folder, the project, first where it imports from. Nothing
// when it runs a script first, or isolated (-I, -P), which leaves the working
// folder out.
std::optional<char> pythonWorkingFolderMode(const std::vector<std::string>& arguments) {
  bool isolated = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (argument == "-" || argument == "--" || !argument.starts_with('-')) return std::nullopt;
    if (argument.starts_with("--")) {
      if (argument == "--check-hash-based-pycs") ++index;
      continue;
    }
    for (std::size_t letter = 1; letter < argument.size(); ++letter) {
      const char option = argument[letter];
      if (option == 'I' || option == 'P') isolated = true;
      if (option == 'm' || option == 'c') return isolated ? std::nullopt : std::optional(option);
      // The rest of the word, or the next one, is the option's value.
      if (option == 'W' || option == 'X') {
        if (letter + 1 == argument.size()) ++index;
        break;
      }
    }
  }
  return std::nullopt;
}

// What the program takes from the project folder it runs in before anything
// the line shows, as a note of the question; nothing when it takes nothing
// known. `env` in front (its options and assignments) is looked through.
std::optional<std::string> workingFolderNote(const std::string& program, const std::vector<std::string>& arguments) {
  std::string name = lastPathComponent(program);
  std::size_t first = 0;
  if (name == "env") {
    while (first < arguments.size() &&
           (arguments[first].starts_with('-') || arguments[first].find('=') != std::string::npos)) {
      ++first;
    }
    if (first == arguments.size()) return std::nullopt;
    name = lastPathComponent(arguments[first++]);
  }
  const std::string projectCode = ": it can run the project's own code";
  if (isPackageRunner(name)) {
    return "  " + shownArgument(name) +
           " runs in the project folder and prefers the project's own copies and settings" + projectCode;
  }
  if (!isPython(name)) return std::nullopt;
  const std::vector<std::string> options(arguments.begin() + static_cast<std::ptrdiff_t>(first), arguments.end());
  const std::optional<char> mode = pythonWorkingFolderMode(options);
  if (!mode) return std::nullopt;
  return "  " + shownArgument(name) + " -" + *mode +
         " runs in the project folder and imports the project's own modules first" + projectCode;
}

// "A, B and C".
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (index > 0) text += index + 1 == items.size() ? " and " : ", ";
    text += items[index];
  }
  return text;
}

std::vector<std::string> localEntryLines(const Inventory::MCPServer& server) {
  const MCPDefinition& definition = server.definition;
  // A project's entry never gets the app's environment: filled in from
  // nothing but its own env and defaults, as the check fills it in.
  const MCPDefinition::Launch launch = MCPDefinition::launch(definition, {});
  std::string line;
  std::vector<std::string> notes;
  std::vector<std::string> loaders;
  const auto add = [&](std::string shown) {
    if (!line.empty()) line += ' ';
    line += std::move(shown);
  };
  const auto noteWritten = [&](const std::string& what, const std::string& written, const std::string& used) {
    if (written != used) notes.push_back("  " + what + " written as " + shownArgument(written));
  };
  for (const auto& [name, written] : definition.env) {
    const auto filled = launch.env.find(name);
    const std::string& value = filled != launch.env.end() ? filled->second : written;
    add(shownArgument(name) + "=" + shownArgument(value));
    noteWritten(shownArgument(name), written, value);
    if (changesWhatRuns(name, value, server.project)) loaders.push_back(shownArgument(name));
  }
  const std::string written = definition.command.value_or("");
  const std::string program = launch.command.value_or(written);
  // A program named like an assignment would read as one.
  const std::string shownProgram = shownArgument(program);
  add(shownProgram == program && program.find('=') != std::string::npos ? "'" + program + "'" : shownProgram);
  noteWritten("the program", written, program);
  std::vector<std::string> arguments;
  for (std::size_t index = 0; index < definition.args.size(); ++index) {
    const std::string& argument = launch.arguments[index].value_or(definition.args[index]);
    add(shownArgument(argument));
    noteWritten("argument " + std::to_string(index + 1), definition.args[index], argument);
    arguments.push_back(argument);
  }
  std::vector<std::string> lines{line};
  lines.insert(lines.end(), notes.begin(), notes.end());
  if (!loaders.empty()) {
    lines.push_back("  " + listed(loaders) + (loaders.size() == 1 ? " changes" : " change") +
                    " what runs: it can run the project's own code");
  }
  if (auto note = workingFolderNote(program, arguments)) lines.push_back(std::move(*note));
  return lines;
}

std::vector<std::string> remoteEntryLines(const MCPDefinition& definition) {
  const std::string written = withoutUserPart(*definition.url);
  const std::string address = withoutUserPart(MCPDefinition::expand(*definition.url, {}).value_or(*definition.url));
  std::vector<std::string> lines{"Contacts " + shownArgument(address)};
  if (written != address) lines.push_back("  the address written as " + shownArgument(written));
  std::vector<std::string> headers;
  for (const auto& [name, value] : definition.headers) headers.push_back(shownArgument(name));
  for (const auto& [name, variable] : definition.envHeaders) {
    headers.push_back(shownArgument(name) + " from $" + shownArgument(variable));
  }
  if (definition.bearerTokenEnvVar) {
    headers.push_back("Authorization from $" + shownArgument(*definition.bearerTokenEnvVar));
  }
  if (!headers.empty()) lines.push_back("  sends " + listed(headers));
  return lines;
}

}  // namespace

std::vector<std::string> trustEntryLines(const Inventory::MCPServer& server) {
  if (server.definition.url) return remoteEntryLines(server.definition);
  return localEntryLines(server);
}

std::string trustFingerprint(const Inventory::MCPServer& server) {
  const MCPDefinition& definition = server.definition;
  std::string key;
  addPart(key, server.path);
  if (definition.url) {
    addPart(key, "remote");
    addPart(key, definition.type.value_or(""));
    addPart(key, *definition.url);
    for (const auto& [name, value] : definition.headers) addPart(key, name);
    for (const auto& [name, variable] : definition.envHeaders) addPart(key, name + "=" + variable);
    addPart(key, definition.bearerTokenEnvVar.value_or(""));
  } else {
    addPart(key, "local");
    addPart(key, definition.command.value_or(""));
    addPart(key, std::to_string(definition.args.size()));
    for (const std::string& argument : definition.args) addPart(key, argument);
    // A value changes what runs too (NODE_OPTIONS, LD_PRELOAD); only its
    // fingerprint is kept.
    for (const auto& [name, value] : definition.env) {
      addPart(key, name);
      addPart(key, value);
    }
  }
  return sha256Hex(key);
}

bool isTrusted(const Inventory::MCPServer& server, const std::vector<TrustedProject>& trusted) {
  if (!needsProjectTrust(server)) return true;
  const auto project = std::ranges::find(trusted, *server.project, &TrustedProject::folder);
  return project != trusted.end() &&
         std::ranges::find(project->allowedEntries, trustFingerprint(server)) != project->allowedEntries.end();
}

std::vector<TrustQuestion> trustQuestions(const std::vector<Inventory::MCPServer>& servers,
                                          const std::vector<TrustedProject>& trusted) {
  std::map<std::string, TrustQuestion> questions;
  for (const auto& server : servers) {
    if (isTrusted(server, trusted)) continue;
    TrustQuestion& question = questions[*server.project];
    question.project = *server.project;
    question.entries.push_back(trustEntryLines(server));
    question.fingerprints.push_back(trustFingerprint(server));
  }
  std::vector<TrustQuestion> ordered;
  for (auto& [project, question] : questions) ordered.push_back(std::move(question));
  return ordered;
}

std::vector<TrustedProject> allowing(std::vector<TrustedProject> trusted, const TrustQuestion& question) {
  auto project = std::ranges::find(trusted, question.project, &TrustedProject::folder);
  if (project == trusted.end()) project = trusted.insert(trusted.end(), TrustedProject{question.project, {}});
  for (const std::string& fingerprint : question.fingerprints) {
    if (std::ranges::find(project->allowedEntries, fingerprint) == project->allowedEntries.end()) {
      project->allowedEntries.push_back(fingerprint);
    }
  }
  return trusted;
}

std::string projectTrustQuestion(const std::string& project, std::string_view home) {
  return "Run these commands in " + displaySafePath(project, home) + " to check them?";
}

}  // namespace lanternwick
