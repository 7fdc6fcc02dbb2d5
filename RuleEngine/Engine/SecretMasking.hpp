#pragma once

// Hides secrets in texts that leave the program: finding messages reach
// notifications, the Markdown write-up and CI annotations, and the server
// lists are shown on screen. Configuration files keep tokens in exactly the
// places those texts copy (a server's arguments, query parameters of its
// address, authorization headers), so each such place is replaced by "…".
//
// Masking is for display only: anything that compares configurations works on
// the unmasked texts.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lanternwick {

// What a secret is replaced by: U+2026, one character.
inline constexpr std::string_view maskedSecret = "\u2026";
// The same inside an address's query, percent-encoded, so the masked address
// is still one a browser or a terminal reads as written.
inline constexpr std::string_view maskedQueryValue = "%E2%80%A6";

// Command-line flags whose next argument is a secret (compared exactly);
// besides these, any flag whose name holds a secret word.
inline constexpr std::array<std::string_view, 6> secretArgumentFlags{
    "--header", "-H", "--token", "--api-key", "--key", "--password",
};

// Fragments of a query parameter's (or a variable's) lower-cased name that
// mark its value as a secret.
inline constexpr std::array<std::string_view, 9> secretNameWords{
    "key", "token", "secret", "password", "auth", "apikey", "api_key", "access_token", "sig",
};

// How well-known API tokens begin: AI-provider secret keys, GitHub classic and
// fine-grained personal access tokens, Slack tokens, GitLab personal access
// tokens, AWS access-key ids, Google API keys and JSON web tokens.
inline constexpr std::array<std::string_view, 8> tokenPrefixes{
    "sk-", "ghp_", "github_pat_", "xox", "glpat-", "AKIA", "AIza", "eyJ",
};

// One of `secretArgumentFlags`, or a flag ("-" or "--" and a name) whose name
// holds a secret word in any case ("--access-token", "--API-KEY").
bool isSecretArgumentFlag(std::string_view word);

// One value with its secret parts replaced:
// - members of a JSON object whose key holds a secret word keep their key
//   ({"apiKey":"…"});
// - a credential header or a bearer token keeps only its leading word
//   ("Authorization: …", "X-API-Key: …", "Cookie: …", "Bearer: …");
// - a flag written with its value ("--token=abc") keeps the flag;
// - an assignment whose name holds a secret word ("GITHUB_TOKEN=abc") keeps the name;
// - an address keeps everything but the password of its user part (or a user
//   part that is itself a token) and the values of query parameters whose
//   names hold a secret word;
// - a token that starts with a well-known prefix keeps its first four characters,
//   and an npm token ("npm_" and 36 letters and digits) the same;
// - a webhook address keeps its host and first segment
//   ("https://hooks.slack.com/services/…", Discord's ".../webhooks/<id>/…");
// - JSON written inside a string ("{\"apiKey\":\"…\"}") is masked as JSON;
// - an assignment after an address's path, as in .npmrc
//   ("//registry.npmjs.org/:_authToken=…"), is read by the name after it;
// - a text of several words is masked word by word, and the word after a
//   secret flag or after "Bearer" is masked whole, as is a generated-looking
//   word (32 hex digits, or 20 letters and digits of mixed case) after a
//   one-letter flag ("-t <token>");
// - a quoted word after a quoted secret flag, as in a JSON or TOML array
//   (["--api-key", "sk-…"]), is masked as the flag's argument.
// A masked query value is written percent-encoded (`maskedQueryValue`).
// Anything else comes back unchanged.
std::string maskSecretValue(std::string_view value);

// One line of a file as shown to a reader (an excerpt, a message quoting
// it): the value of a "key: value" or "key = value" line whose key names a
// secret is masked whole (`key: "…"`); otherwise well-known token prefixes
// anywhere in a word, and the password of an address, are cut to "…", and
// then `maskSecretValue` applies.
std::string maskSecretLine(std::string_view line);

// Lines in order, each by `maskSecretLine`, where a secret flag ending one
// line (a JSON array written one element per line) masks the first quoted
// word of the next.
std::vector<std::string> maskSecretLines(std::span<const std::string_view> lines);

// The argument that follows a secret flag: a header keeps its name and colon
// ("X-Api-Key:…"), anything else is "…".
std::string maskFlagArgument(std::string_view argument);

// The arguments of a command, in order: the one after a secret flag (tested
// on its unmasked text) is masked whole, every other one by `maskSecretValue`.
// The program itself is not an argument and is never masked here.
std::vector<std::string> maskArguments(std::span<const std::string> arguments);

}  // namespace lanternwick
