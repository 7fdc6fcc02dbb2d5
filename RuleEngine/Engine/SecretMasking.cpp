#include "RuleEngine/Engine/SecretMasking.hpp"

#include "RuleEngine/Text/Regex.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <algorithm>
#include <optional>

namespace lanternwick {

namespace {

// Secret names and token prefixes are ASCII; lower-casing only ASCII keeps
// byte offsets the same as in the original text.
std::string asciiLowercased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isASCIIAlphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isTokenCharacter(char c) { return isASCIIAlphanumeric(c) || c == '_' || c == '-'; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool namesSecret(std::string_view name) {
  std::string lower = asciiLowercased(name);
  return std::any_of(secretNameWords.begin(), secretNameWords.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query parameter's name as the server reads it: "api%5Fkey" is api_key.
std::string percentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else if (text[i] == '+') {
      decoded += ' ';
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// A header whose value is a credential: "Authorization", "Cookie", and a
// dashed name holding a secret word ("X-API-Key", "Private-Token").
bool isSecretHeaderName(std::string_view lowerName) {
  if (lowerName.empty() ||
      lowerName.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string_view::npos) {
    return false;
  }
  if (lowerName == "authorization" || lowerName == "proxy-authorization" || lowerName == "cookie" ||
      lowerName == "set-cookie") {
    return true;
  }
  return lowerName.find('-') != std::string_view::npos && namesSecret(lowerName);
}

// "X-API-Key:" as one word: the header's value follows in the next words.
bool isSecretHeaderWord(std::string_view lowerWord) {
  return lowerWord.size() > 1 && lowerWord.back() == ':' &&
         isSecretHeaderName(lowerWord.substr(0, lowerWord.size() - 1));
}

// "Authorization: Bearer abc", "Cookie: a=b" and "Bearer abc" keep only their
// leading word.
std::optional<std::string> maskedHeader(std::string_view value) {
  std::string lower = asciiLowercased(value);
  std::size_t colon = lower.find(':');
  bool header = colon != std::string::npos && isSecretHeaderName(std::string_view(lower).substr(0, colon));
  if (!header && !startsWith(lower, "bearer ")) return std::nullopt;
  std::size_t cut = std::min(value.find(':'), value.find(' '));
  return std::string(value.substr(0, cut)) + ": " + std::string(maskedSecret);
}

// Where a string that starts before `from` ends: at its closing quote, minding
// escapes, or at the text's end. With `quote` written escaped (\"), as JSON
// inside a JSON string is, the next escaped quote closes it.
std::size_t closingQuote(std::string_view text, std::size_t from, std::string_view quote) {
  if (quote.size() > 1) return std::min(text.find(quote, from), text.size());
  std::size_t end = from;
  while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
  return std::min(end, text.size());
}

// Members of a JSON object whose key names a secret ({"braveApiKey":"…"}),
// found in the text as it stands so that its layout is kept; objects inside
// are masked the same way, member by member. `quote` is how the object's
// strings are quoted: as written, or escaped inside a string of its own.
std::string maskedJSONMembers(std::string_view text, std::string_view quote) {
  std::string result;
  std::size_t position = 0;
  while (position < text.size()) {
    if (!text.substr(position).starts_with(quote)) {
      result += text[position++];
      continue;
    }
    const std::size_t end = closingQuote(text, position + quote.size(), quote);
    if (end >= text.size()) {
      result += text.substr(position);
      break;
    }
    const std::string_view name = text.substr(position + quote.size(), end - position - quote.size());
    result += text.substr(position, end + quote.size() - position);
    position = end + quote.size();
    std::size_t colon = position;
    while (colon < text.size() && isSpace(text[colon])) ++colon;
    if (colon >= text.size() || text[colon] != ':' || !namesSecret(name)) continue;
    std::size_t valueStart = colon + 1;
    while (valueStart < text.size() && isSpace(text[valueStart])) ++valueStart;
    result += text.substr(position, valueStart - position);
    position = valueStart;
    if (position >= text.size() || text[position] == '{' || text[position] == '[') continue;
    if (text.substr(position).starts_with(quote)) {
      const std::size_t valueEnd = closingQuote(text, position + quote.size(), quote);
      if (valueEnd == position + quote.size()) continue;  // "": nothing to hide
      result += quote;
      result += maskedSecret;
      if (valueEnd < text.size()) result += quote;
      position = std::min(valueEnd + quote.size(), text.size());
    } else {
      std::size_t valueEnd = text.find_first_of(",}]\\ \t\r\n", position);
      if (valueEnd == std::string_view::npos) valueEnd = text.size();
      result += maskedSecret;
      position = valueEnd;
    }
  }
  return result;
}

// JSON as written, then JSON inside a string ("{\"apiKey\":\"…\"}").
std::string maskedJSONMembers(std::string_view text) {
  std::string masked = maskedJSONMembers(text, "\"");
  if (masked.find("\\\"") == std::string::npos) return masked;
  return maskedJSONMembers(masked, "\\\"");
}

// A user part without a password that is itself a credential
// ("https://<token>@host"): long, with both letters and digits, unlike a
// user name.
bool looksLikeToken(std::string_view text) {
  constexpr std::size_t shortestToken = 16;
  bool letter = false;
  bool digit = false;
  for (char c : text) {
    if (!isTokenCharacter(c) && c != '.' && c != '~') return false;
    letter = letter || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    digit = digit || (c >= '0' && c <= '9');
  }
  return text.size() >= shortestToken && letter && digit;
}

// The password of an address's user part, and the values of its secret query
// parameters. Nothing when the word has neither.
std::optional<std::string> maskedAddress(std::string_view word) {
  std::string result(word);
  bool changed = false;

  std::size_t scheme = result.find("://");
  if (scheme != std::string::npos) {
    std::size_t authorityStart = scheme + 3;
    std::size_t authorityEnd = result.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) authorityEnd = result.size();
    std::size_t at = result.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= authorityStart) {
      std::size_t colon = result.find(':', authorityStart);
      if (colon != std::string::npos && colon < at) {
        result.replace(colon + 1, at - colon - 1, maskedSecret);
        changed = true;
      } else if (looksLikeToken(std::string_view(result).substr(authorityStart, at - authorityStart))) {
        result.replace(authorityStart, at - authorityStart, maskedSecret);
        changed = true;
      }
    }
  }

  std::size_t question = result.find('?');
  if (question == std::string::npos) return changed ? std::optional(result) : std::nullopt;
  std::size_t queryEnd = result.find('#', question);
  if (queryEnd == std::string::npos) queryEnd = result.size();

  std::string masked = result.substr(0, question + 1);
  std::size_t start = question + 1;
  while (true) {
    std::size_t end = result.find('&', start);
    if (end == std::string::npos || end > queryEnd) end = queryEnd;
    std::string_view parameter = std::string_view(result).substr(start, end - start);
    std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos && equals + 1 < parameter.size() &&
        namesSecret(percentDecoded(parameter.substr(0, equals)))) {
      masked += parameter.substr(0, equals + 1);
      masked += maskedQueryValue;
      // A quote ends the address inside a quoted text ("…?token=abc\","):
      // what follows it is no part of the value.
      const std::size_t quote = parameter.find_first_of("\"'`", equals + 1);
      if (quote != std::string_view::npos) masked += parameter.substr(quote);
    } else {
      masked += parameter;
    }
    if (end >= queryEnd) break;
    masked += '&';
    start = end + 1;
  }
  masked += std::string_view(result).substr(queryEnd);
  return masked;
}

// Whether `text` holds `part` (ASCII, lower case) in any case.
bool holdsIgnoringCase(std::string_view text, std::string_view part) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::ranges::search(text, part, {}, lower).begin() != text.end() || part.empty();
}

// Where a secret inside an address ends: at white space, a quote, the query,
// the fragment or the punctuation around the address.
std::size_t addressPartEnd(std::string_view text, std::size_t from) {
  return std::min(text.find_first_of(" \t\r\n\"'`?#)]>,;", from), text.size());
}

// A webhook's address is its credential: a Slack webhook keeps its kind
// ("hooks.slack.com/services/…"), a Discord one its id.
std::string maskedWebhooks(std::string_view text) {
  const std::string lower = asciiLowercased(text);
  std::string result;
  std::size_t position = 0;
  while (position < text.size()) {
    std::size_t keep = std::string::npos;
    std::size_t found = std::string::npos;
    for (std::string_view host : {"hooks.slack.com/", "discord.com/api/webhooks/", "discordapp.com/api/webhooks/"}) {
      const std::size_t at = lower.find(host, position);
      if (at == std::string::npos || at >= found) continue;
      found = at;
      // The kind of a Slack hook, the id of a Discord one: one segment.
      const std::size_t segment = at + host.size();
      const std::size_t slash = lower.find('/', segment);
      keep = slash != std::string::npos && slash < addressPartEnd(text, segment) ? slash + 1 : std::string::npos;
    }
    if (found == std::string::npos) break;
    if (keep == std::string::npos || addressPartEnd(text, keep) == keep) {
      const std::size_t next = keep == std::string::npos ? found + 1 : keep;
      result += text.substr(position, next - position);
      position = next;
      continue;
    }
    result += text.substr(position, keep - position);
    result += maskedSecret;
    position = addressPartEnd(text, keep);
  }
  result += text.substr(std::min(position, text.size()));
  return result;
}

// An npm access token: "npm_" and 36 letters and digits. Only that shape, so
// the npm_config_* and npm_package_* variables stay as they are.
std::size_t npmTokenEnd(std::string_view word, std::size_t position) {
  constexpr std::size_t tokenLength = 36;
  if (!word.substr(position).starts_with("npm_")) return position;
  std::size_t end = position + 4;
  while (end < word.size() && isASCIIAlphanumeric(word[end])) ++end;
  return end - position - 4 >= tokenLength ? end : position;
}

// A token with a well-known prefix inside a longer word ("TOKEN=ghp_…" after
// an option, a path segment): long enough to be a token, starting at a word
// boundary, so that "task-list" is left alone.
std::string maskedEmbeddedTokens(std::string_view word) {
  constexpr std::size_t shortestTokenTail = 8;
  std::string result;
  std::size_t position = 0;
  while (position < word.size()) {
    bool boundary = position == 0 || !isASCIIAlphanumeric(word[position - 1]);
    std::size_t runEnd = position;
    if (boundary) {
      for (std::string_view prefix : tokenPrefixes) {
        if (!startsWith(word.substr(position), prefix)) continue;
        // A JSON web token is three dotted parts.
        const bool dotted = prefix == "eyJ";
        std::size_t end = position + prefix.size();
        while (end < word.size() && (isTokenCharacter(word[end]) || (dotted && word[end] == '.'))) ++end;
        if (end - position >= prefix.size() + shortestTokenTail) runEnd = end;
        break;
      }
      runEnd = std::max(runEnd, npmTokenEnd(word, position));
    }
    if (runEnd > position) {
      result += word.substr(position, 4);
      result += maskedSecret;
      position = runEnd;
    } else {
      result += word[position];
      ++position;
    }
  }
  return result;
}

// A value a check already cut short for display ("sk-ant-a…", at most eight
// characters and "…") is shown as it is.
bool isCutShort(std::string_view value) {
  constexpr std::size_t longestDisplay = 9;
  return value.ends_with(maskedSecret) && graphemeCount(value) <= longestDisplay;
}

// One word without white space.
std::string maskedWord(std::string_view word) {
  if (std::string lower = asciiLowercased(word); lower.find(':') != std::string::npos) {
    const std::size_t colon = lower.find(':');
    if (colon + 1 < word.size() && isSecretHeaderName(std::string_view(lower).substr(0, colon))) {
      return std::string(word.substr(0, colon + 1)) + std::string(maskedSecret);
    }
  }
  for (std::string_view flag : secretArgumentFlags) {
    if (startsWith(flag, "--") && startsWith(word, flag) && word.size() > flag.size() && word[flag.size()] == '=') {
      return std::string(word.substr(0, flag.size() + 1)) + maskFlagArgument(word.substr(flag.size() + 1));
    }
  }

  // NAME=value and --name=value whose name says it holds a secret.
  std::size_t equals = word.find('=');
  if (equals != std::string_view::npos && equals > 0 && equals + 1 < word.size()) {
    std::string_view name = word.substr(0, equals);
    // In a registry's line of .npmrc ("//registry.npmjs.org/:_authToken=…")
    // the name is what follows the address.
    if (const std::size_t cut = name.find_last_of("/:"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
    if (word.substr(0, equals).find_first_of("?&#@") == std::string_view::npos && namesSecret(name)) {
      if (isCutShort(word.substr(equals + 1))) return std::string(word);
      return std::string(word.substr(0, equals + 1)) + std::string(maskedSecret);
    }
  }

  if (auto address = maskedAddress(word)) return maskedEmbeddedTokens(*address);

  for (std::string_view prefix : tokenPrefixes) {
    if (!startsWith(word, prefix)) continue;
    if (isCutShort(word)) return std::string(word);
    return std::string(graphemePrefix(word, 4)) + std::string(maskedSecret);
  }
  return maskedEmbeddedTokens(word);
}

// An address whose query runs on past white space or braces
// ("https://x.test/sse?token={a b}&page=1") is still one address: its query
// parameters end at "&" or "#", not at a space. Only a first word that is an
// address ("scheme://..." or "/...") with its "?" in that word qualifies.
std::optional<std::string> maskedSpacedAddress(std::string_view value) {
  std::size_t wordEnd = 0;
  while (wordEnd < value.size() && !isSpace(value[wordEnd])) ++wordEnd;
  std::string_view first = value.substr(0, wordEnd);
  std::size_t question = first.find('?');
  if (question == std::string_view::npos) return std::nullopt;
  std::size_t scheme = first.find("://");
  bool hasScheme = scheme != std::string_view::npos && scheme > 0 && scheme < question &&
                   std::all_of(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(scheme),
                               [](char c) { return isASCIIAlphanumeric(c) || c == '+' || c == '-' || c == '.'; });
  if (!hasScheme && !first.starts_with('/')) return std::nullopt;
  return maskedAddress(value);
}

// A one-letter flag ("-t"), whose argument is masked when it looks generated.
bool isOneLetterFlag(std::string_view word) {
  return word.size() == 2 && word[0] == '-' &&
         ((word[1] >= 'a' && word[1] <= 'z') || (word[1] >= 'A' && word[1] <= 'Z'));
}

// A value no person typed: 32 or more hex digits (dashes allowed between
// them, as in a key written as a UUID), or 20 or more letters and digits
// mixing upper case, lower case and digits. Ports, versions, paths and
// names written in words don't qualify.
bool looksGenerated(std::string_view word) {
  constexpr std::size_t shortestHex = 32;
  constexpr std::size_t shortestMixed = 20;
  std::size_t hexDigits = 0;
  bool onlyHex = true;
  bool upper = false;
  bool lower = false;
  bool digit = false;
  bool onlyAlphanumeric = true;
  for (char c : word) {
    if (hexDigit(c) >= 0) {
      ++hexDigits;
    } else if (c != '-') {
      onlyHex = false;
    }
    upper = upper || (c >= 'A' && c <= 'Z');
    lower = lower || (c >= 'a' && c <= 'z');
    digit = digit || (c >= '0' && c <= '9');
    onlyAlphanumeric = onlyAlphanumeric && (isASCIIAlphanumeric(c) || c == '_');
  }
  if (onlyHex && hexDigits >= shortestHex) return true;
  return onlyAlphanumeric && word.size() >= shortestMixed && upper && lower && digit;
}

// The schemes an Authorization header names before its credential
// ("Bearer abc"): a word that says how, not what, so it stays readable.
bool isAuthorizationScheme(std::string_view word) {
  constexpr std::array<std::string_view, 12> schemes{
      "basic", "bearer", "digest", "dpop", "hoba", "mutual", "negotiate", "ntlm", "oauth", "token", "vapid", "gnap",
  };
  const std::string lower = asciiLowercased(word);
  return std::find(schemes.begin(), schemes.end(), lower) != schemes.end();
}

// Walks the words of a command line or of a list of arguments and knows when
// the next one is a secret because of the one before it.
class WordMasker {
 public:
  // The words of one text (a message, a command line written out) rather
  // than a list of arguments: there a word may end in the sentence's own
  // punctuation ("`--token …`;").
  explicit WordMasker(bool wordsOfText) : wordsOfText_(wordsOfText) {}

  std::string next(std::string_view word) {
    std::string_view bare = trimmedQuotes(word);
    std::string lower = asciiLowercased(bare);

    std::string result;
    const bool inSecretPosition = nextIsFlagArgument_ || nextIsCredential_ || closingQuote_ != 0;
    // Inside a quoted header value every word is masked up to the closing
    // quote, punctuation or not.
    if ((!inSecretPosition && isAlreadyMasked(word)) ||
        (wordsOfText_ && closingQuote_ == 0 && isMaskBeforePunctuation(word))) {
      nextIsFlagArgument_ = nextIsCredential_ = afterHeaderName_ = afterOneLetterFlag_ = false;
      return std::string(word);
    }
    if (closingQuote_ != 0) {
      // Inside a quoted header value: every word up to the closing quote but
      // the scheme, and the quote and what follows it kept.
      const std::size_t quote = word.find(closingQuote_);
      const std::string_view inside = word.substr(0, quote);
      const bool scheme = schemeMayFollow_ && isAuthorizationScheme(inside);
      if (quote != std::string_view::npos) closingQuote_ = 0;
      nextIsFlagArgument_ = nextIsCredential_ = afterHeaderName_ = afterOneLetterFlag_ = schemeMayFollow_ = false;
      if (scheme || (inside.empty() && quote != std::string_view::npos)) return std::string(word);
      return std::string(maskedSecret) + std::string(word.substr(std::min(quote, word.size())));
    }
    const Wrapped parts = wrapped(word);
    const auto keepingWrapping = [&](std::string_view masked) {
      // A word of quotes alone ("''") has nothing between them to hide.
      if (parts.inner.empty() && !parts.opening.empty()) return std::string(word);
      return std::string(parts.opening) + std::string(masked) + std::string(parts.closing);
    };
    if (nextIsFlagArgument_) {
      // A header's name alone ("-H 'Authorization:") holds nothing secret:
      // its value comes in the next words.
      result = afterHeaderFlag_ && isHeaderNameAlone(bare) ? std::string(word)
                                                           : keepingWrapping(maskFlagArgument(parts.inner));
    } else if (afterOneLetterFlag_ && looksGenerated(bare)) {
      result = keepingWrapping(maskedSecret);
    } else if (schemeMayFollow_ && isAuthorizationScheme(bare)) {
      result = std::string(word);  // "Bearer", "Basic": the credential follows
    } else if (nextIsCredential_) {
      result = keepingWrapping(maskedSecret);
    } else if (isSecretHeaderWord(lower)) {
      result = std::string(word);  // the header's name; what follows is masked
    } else {
      result = maskSecretValue(word);
    }

    // A header name on its own ("-H 'Authorization:", "--header=X-Key:")
    // means its value comes in the next words.
    bool isHeaderName = (nextIsFlagArgument_ && bare.ends_with(':')) || isSecretHeaderWord(lower) ||
                        (lower.starts_with("--header=") && bare.ends_with(':'));
    // A quoted header ("-H 'Cookie: a=b; c=d'"): its value runs to the closing quote.
    if (isHeaderName && word.size() > 1 && (word.front() == '"' || word.front() == '\'') && word.back() == ':') {
      closingQuote_ = word.front();
    }
    // "Authorization: Basic abc": the scheme word and the credential after it.
    bool isScheme = afterHeaderName_ && !lower.empty() &&
                    std::all_of(lower.begin(), lower.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    // The word after a flag is its argument, never a flag itself.
    bool isFlag = !nextIsFlagArgument_ && isSecretArgumentFlag(bare);

    afterOneLetterFlag_ = !nextIsFlagArgument_ && isOneLetterFlag(bare);
    afterHeaderFlag_ = isFlag && (bare == "-H" || bare == "--header");
    nextIsFlagArgument_ = isFlag;
    nextIsCredential_ = lower == "bearer" || isHeaderName || isScheme;
    afterHeaderName_ = isHeaderName;
    schemeMayFollow_ = isHeaderName && lower.ends_with("authorization:");
    return result;
  }

 private:
  // A text made of masked parts masked again: the mask itself, and a display
  // form cut short by a check. Anything longer that merely starts with the
  // mask ("…sk-live-abc…") is a word like any other, and a word where a secret
  // is due is masked whatever it looks like.
  static bool isAlreadyMasked(std::string_view word) { return word.starts_with(maskedSecret) && isCutShort(word); }

  // The mask and what closes the text around it ("…`;", "…'),"): nothing of
  // a secret is left to hide.
  static bool isMaskBeforePunctuation(std::string_view word) {
    if (!word.starts_with(maskedSecret) || word.size() == maskedSecret.size()) return false;
    const std::string_view rest = word.substr(maskedSecret.size());
    return rest.find_first_not_of("`'\");,.!?)]}") == std::string_view::npos;
  }

  // A word of a text split into the quotes that open it, what they quote,
  // and the quotes closing it with the punctuation after them ("'abc'",
  // "abc`;"): the marks belong to the text, not to a secret between them.
  struct Wrapped {
    std::string_view opening;
    std::string_view inner;
    std::string_view closing;
  };

  Wrapped wrapped(std::string_view word) const {
    if (!wordsOfText_) return {{}, word, {}};
    constexpr std::string_view quotes = "\"'`";
    const std::size_t begin = std::min(word.find_first_not_of(quotes), word.size());
    std::size_t end = word.size();
    while (end > begin && std::string_view("\"'`)]},;.!?").find(word[end - 1]) != std::string_view::npos) --end;
    if (word.substr(end).find_first_of(quotes) == std::string_view::npos) end = word.size();
    return {word.substr(0, begin), word.substr(begin, end - begin), word.substr(end)};
  }

  // "Authorization:" and nothing after it.
  static bool isHeaderNameAlone(std::string_view word) {
    return word.size() > 1 && word.back() == ':' &&
           std::all_of(word.begin(), word.end() - 1, [](char c) { return isASCIIAlphanumeric(c) || c == '-'; });
  }

  static std::string_view trimmedQuotes(std::string_view word) {
    while (!word.empty() && (word.front() == '"' || word.front() == '\'' || word.front() == '`')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == '"' || word.back() == '\'' || word.back() == '`')) word.remove_suffix(1);
    return word;
  }

  bool wordsOfText_;
  bool nextIsFlagArgument_ = false;
  bool nextIsCredential_ = false;
  bool afterOneLetterFlag_ = false;
  bool afterHeaderName_ = false;
  bool afterHeaderFlag_ = false;
  bool schemeMayFollow_ = false;
  char closingQuote_ = 0;
};

// False only when no rule below could change the text: no "=", ":" or "@"
// (assignments, headers, JSON members, addresses), no token prefix, no word
// that is a flag, and no "Bearer". Most filled-in values are names and paths,
// so this keeps masking off the engine's path.
bool mayHoldSecret(std::string_view text) {
  if (text.find_first_of("=:@") != std::string_view::npos) return true;
  if (text.find("npm_") != std::string_view::npos || text.find("/api/webhooks/") != std::string_view::npos ||
      holdsIgnoringCase(text, "hooks.slack.com/")) {
    return true;
  }
  for (std::string_view prefix : tokenPrefixes) {
    if (text.find(prefix) != std::string_view::npos) return true;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool wordStart = i == 0 || isSpace(text[i - 1]) || text[i - 1] == '"' || text[i - 1] == '\'';
    if (wordStart && text[i] == '-') return true;
    if ((text[i] == 'b' || text[i] == 'B') && asciiLowercased(text.substr(i, 6)) == "bearer") return true;
  }
  return false;
}

// What the string before a quoted word was.
enum class FlagBefore { none, secret, oneLetter };

// The strings of a JSON or TOML array, or of any text that quotes its
// words: the one after a string that is a secret flag (["--api-key",
// "sk-…"]) is masked as a flag's argument, and a generated-looking one after
// a one-letter flag (["-t", "<hex>"]) whole, also when the flag ends the line
// before (`flagBefore` carries that over). Anything but white space and a
// comma between the two breaks the pair.
std::string maskedQuotedArguments(std::string_view text, FlagBefore& flagBefore) {
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    const char c = text[position];
    if (c != '"' && c != '\'') {
      if (!isSpace(c) && c != ',' && c != '[') flagBefore = FlagBefore::none;
      result += c;
      ++position;
      continue;
    }
    std::size_t end = position + 1;
    while (end < text.size() && text[end] != c) end += c == '"' && text[end] == '\\' ? 2 : 1;
    if (end >= text.size()) {
      result += text.substr(position);
      flagBefore = FlagBefore::none;
      break;
    }
    const std::string_view content = text.substr(position + 1, end - position - 1);
    // A string before ":" is an object's key, neither a flag nor its argument.
    std::size_t after = end + 1;
    while (after < text.size() && isSpace(text[after])) ++after;
    if (after < text.size() && text[after] == ':') {
      result += text.substr(position, end + 1 - position);
      flagBefore = FlagBefore::none;
      position = end + 1;
      continue;
    }
    if (flagBefore == FlagBefore::secret && !content.empty()) {
      result += c;
      result += maskFlagArgument(content);
      result += c;
      flagBefore = FlagBefore::none;
    } else if (flagBefore == FlagBefore::oneLetter && looksGenerated(content)) {
      result += c;
      result += maskedSecret;
      result += c;
      flagBefore = FlagBefore::none;
    } else {
      result += text.substr(position, end + 1 - position);
      flagBefore = isSecretArgumentFlag(content) ? FlagBefore::secret
                   : isOneLetterFlag(content)    ? FlagBefore::oneLetter
                                                 : FlagBefore::none;
    }
    position = end + 1;
  }
  return result;
}

bool mayQuoteArguments(std::string_view text) {
  return text.find('-') != std::string_view::npos &&
         (text.find('"') != std::string_view::npos || text.find('\'') != std::string_view::npos);
}

// Words that make a key's value a secret in a "key: value" or "key = value"
// line, also inside longer keys ("apiKey", "x-auth-header"); "design" and
// "monkey" are masked too, which costs only a value the reader can look up.
constexpr std::array<std::string_view, 10> secretKeyWords = {
    "key", "token", "secret", "password", "passwd", "auth", "bearer", "credential", "cookie", "sig",
};

bool isLineBreak(char32_t c) {
  return c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == U'\u0085' || c == U'\u2028' || c == U'\u2029';
}

// White space within a line: spaces and tabs, never a line break.
std::string_view trimmedSpaces(std::string_view text) {
  auto spaceAt = [&](std::size_t offset, std::size_t& next) {
    next = offset;
    char32_t c = decodeUTF8(text, next);
    return isWhiteSpace(c) && !isLineBreak(c);
  };
  std::size_t start = 0;
  std::size_t next = 0;
  while (start < text.size() && spaceAt(start, next)) start = next;
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    if (!spaceAt(begin, next) || next != end) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

std::string_view trimmedKeyQuotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return text;
}

bool qualifiesAsKey(std::string_view key) {
  if (key.empty()) return false;
  for (std::size_t offset = 0; offset < key.size();) {
    char32_t c = decodeUTF8(key, offset);
    if (!isLetter(c) && !isNumber(c) && c != U'_' && c != U'-' && c != U'.') return false;
  }
  return true;
}

bool holdsLetterOrDigit(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    char32_t c = decodeUTF8(text, offset);
    if (isLetter(c) || isNumber(c)) return true;
  }
  return false;
}

// "key: value" whose key names a secret, masked whole; nothing otherwise.
std::optional<std::string> maskedKeyValue(std::string_view line) {
  std::size_t separator = line.find_first_of(":=");
  if (separator == std::string_view::npos) return std::nullopt;
  const std::string key = lowercased(trimmedKeyQuotes(trimmedSpaces(line.substr(0, separator))));
  std::string_view value = line.substr(separator + 1);
  std::string_view trimmedValue = trimmedSpaces(value);
  if (!trimmedValue.empty() && (trimmedValue.front() == '{' || trimmedValue.front() == '[')) return std::nullopt;
  if (!qualifiesAsKey(key) || !holdsLetterOrDigit(value)) return std::nullopt;
  if (std::none_of(secretKeyWords.begin(), secretKeyWords.end(),
                   [&](std::string_view word) { return key.find(word) != std::string::npos; })) {
    return std::nullopt;
  }
  std::string masked(line.substr(0, separator + 1));
  masked += " \"";
  masked += maskedSecret;
  masked += '"';
  if (trimmedValue.ends_with(',')) masked += ',';
  return masked;
}

// Tokens anywhere in a line, even inside a longer word, each match replaced
// by its first group and "…": the prefixes the vendors publish (AI-provider
// secret keys, GitHub personal, OAuth and fine-grained tokens, Slack bot,
// user, app, refresh and legacy tokens, GitLab personal tokens, AWS
// access-key ids), and the password of "scheme://user:password@host" up to
// the last "@" before the path.
const std::vector<Regex>& lineTokenPatterns() {
  static const std::vector<Regex> compiled = [] {
    std::vector<Regex> regexes;
    for (std::string_view pattern : {
             R"((sk-|ghp_|gho_|github_pat_|xoxb-|xoxp-|xoxa-|xoxr-|xoxs-|glpat-|AKIA)[A-Za-z0-9_\-]{6,})",
             R"((npm_)[A-Za-z0-9]{36,})",
             R"(([a-z][a-z0-9+.\-]*://[^\s/?#@:"']*:)[^\s/?#"']+(?=@))",
         }) {
      if (auto regex = Regex::compile(pattern, pattern.starts_with("([a-z]"))) regexes.push_back(std::move(*regex));
    }
    return regexes;
  }();
  return compiled;
}

std::string replacedByFirstGroup(const Regex& regex, std::string_view text) {
  std::vector<RegexMatch> matches = regex.allMatches(text);
  if (matches.empty()) return std::string(text);
  std::string result;
  std::size_t position = 0;
  for (const RegexMatch& match : matches) {
    result += text.substr(position, match.begin - position);
    if (!match.groups.empty() && match.groups[0]) {
      result += text.substr(match.groups[0]->first, match.groups[0]->second - match.groups[0]->first);
    }
    result += maskedSecret;
    position = match.end;
  }
  result += text.substr(position);
  return result;
}

std::string maskedLine(std::string_view line, FlagBefore& flagBefore) {
  if (auto masked = maskedKeyValue(line)) {
    flagBefore = FlagBefore::none;
    return *masked;
  }
  std::string result(line);
  if (mayQuoteArguments(result) || flagBefore != FlagBefore::none) result = maskedQuotedArguments(result, flagBefore);
  for (const Regex& regex : lineTokenPatterns()) result = replacedByFirstGroup(regex, result);
  return maskSecretValue(result);
}

}  // namespace

std::string maskSecretLine(std::string_view line) {
  FlagBefore flagBefore = FlagBefore::none;
  return maskedLine(line, flagBefore);
}

std::vector<std::string> maskSecretLines(std::span<const std::string_view> lines) {
  std::vector<std::string> masked;
  masked.reserve(lines.size());
  FlagBefore flagBefore = FlagBefore::none;
  for (std::string_view line : lines) masked.push_back(maskedLine(line, flagBefore));
  return masked;
}

bool isSecretArgumentFlag(std::string_view word) {
  if (std::find(secretArgumentFlags.begin(), secretArgumentFlags.end(), word) != secretArgumentFlags.end()) return true;
  // "--access-token", "--client-secret", "--API-KEY": a flag whose name holds a secret word.
  std::string_view name = word;
  while (name.starts_with('-')) name.remove_prefix(1);
  if (name.size() == word.size() || name.empty() || !isASCIIAlphanumeric(name.front())) return false;
  if (!std::all_of(name.begin(), name.end(), isTokenCharacter)) return false;
  return namesSecret(name);
}

std::string maskFlagArgument(std::string_view argument) {
  std::size_t colon = argument.find(':');
  if (colon == std::string_view::npos) return std::string(maskedSecret);
  return std::string(argument.substr(0, colon + 1)) + std::string(maskedSecret);
}

std::string maskSecretValue(std::string_view givenValue) {
  if (!mayHoldSecret(givenValue)) return std::string(givenValue);
  const std::string withoutWebhooks = maskedWebhooks(givenValue);
  givenValue = withoutWebhooks;
  std::string withoutQuotedArguments;
  if (mayQuoteArguments(givenValue)) {
    FlagBefore flagBefore = FlagBefore::none;
    withoutQuotedArguments = maskedQuotedArguments(givenValue, flagBefore);
    givenValue = withoutQuotedArguments;
  }
  std::string withoutJSONSecrets;
  if (givenValue.find('"') != std::string_view::npos) withoutJSONSecrets = maskedJSONMembers(givenValue);
  std::string_view value = withoutJSONSecrets.empty() ? givenValue : std::string_view(withoutJSONSecrets);
  if (auto header = maskedHeader(value)) return *header;
  if (std::none_of(value.begin(), value.end(), isSpace)) return maskedWord(value);

  // Several words, such as a whole command line in one text: mask word by
  // word and keep the white space between them as it was.
  std::optional<std::string> spacedAddress = maskedSpacedAddress(value);
  if (spacedAddress) value = *spacedAddress;
  std::string result;
  WordMasker masker(true);
  std::size_t position = 0;
  while (position < value.size()) {
    std::size_t wordStart = position;
    while (wordStart < value.size() && isSpace(value[wordStart])) ++wordStart;
    result += value.substr(position, wordStart - position);
    if (wordStart == value.size()) break;
    std::size_t wordEnd = wordStart;
    while (wordEnd < value.size() && !isSpace(value[wordEnd])) ++wordEnd;
    result += masker.next(value.substr(wordStart, wordEnd - wordStart));
    position = wordEnd;
  }
  return result;
}

std::vector<std::string> maskArguments(std::span<const std::string> arguments) {
  std::vector<std::string> masked;
  masked.reserve(arguments.size());
  WordMasker masker(false);
  for (const std::string& argument : arguments) masked.push_back(masker.next(argument));
  return masked;
}

}  // namespace lanternwick
