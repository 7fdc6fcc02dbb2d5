#pragma once

// What became of a worktree's branch on GitHub, asked of the `gh` command run
// inside the worktree: the pull request, no pull request, or a sentence saying
// why no answer could be had. A lookup reaches the network through `gh` and is
// run only when the user asks; it changes nothing on disk or on GitHub.

#include "LanternwickKit/System/SystemFacts.hpp"
#include "RuleEngine/Document/JSONRecord.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lanternwick {

struct PullRequestLookup;

struct PullRequest {
  std::int64_t number = 0;
  std::string title;
  std::string state;  // as gh prints it
  std::string url;
  std::optional<bool> isDraft;

  bool operator==(const PullRequest&) const = default;

  // The outcome of one lookup (defined below, once this record is complete).
  using Lookup = PullRequestLookup;

  // One branch to look up, in the worktree that has it checked out.
  struct Request {
    std::string branch;
    std::string folder;

    bool operator==(const Request&) const = default;
  };

  static constexpr double defaultTimeLimit = 15.0;
  static constexpr std::size_t defaultConcurrency = 8;

  // Looks the branch up with the `gh` found in `facts`' PATH folders. Blocks
  // while gh runs (up to `timeLimit` and the runner's grace time) and, the
  // first time `facts` is asked, while the login shell gives its PATH.
  static Lookup lookup(const std::string& branch, const std::string& folder, const SystemFacts& facts,
                       double timeLimit = defaultTimeLimit);

  // The same with `gh` already found (nothing: the install sentence, and
  // nothing is run).
  static Lookup lookup(const std::string& branch, const std::string& folder, const std::optional<std::string>& gh,
                       double timeLimit = defaultTimeLimit);

  // Every request's outcome, in request order: gh is looked up once for the
  // whole batch, and at most `concurrency` lookups run at a time.
  static std::vector<Lookup> lookupAll(const std::vector<Request>& requests, const SystemFacts& facts,
                                       std::size_t concurrency = defaultConcurrency,
                                       double timeLimit = defaultTimeLimit);

  // How gh's answer reads: a run that could not start, ran out of time,
  // failed or printed the pull request.
  static Lookup interpret(const std::expected<ProcessRunner::Output, ProcessError>& output);
};

// What one lookup gave.
struct PullRequestLookup {
  enum class Kind { found, unavailable, notFound };

  Kind kind = Kind::notFound;
  std::optional<PullRequest> pullRequest;  // when found
  std::string message;                     // when unavailable: the sentence shown instead

  static PullRequestLookup found(PullRequest pullRequest) { return {Kind::found, std::move(pullRequest), {}}; }
  static PullRequestLookup unavailable(std::string message) {
    return {Kind::unavailable, std::nullopt, std::move(message)};
  }
  static PullRequestLookup notFound() { return {}; }

  bool operator==(const PullRequestLookup&) const = default;
};

constexpr auto jsonFields(std::type_identity<PullRequest>) {
  return std::tuple{
      requiredKey("number", &PullRequest::number),   requiredKey("title", &PullRequest::title),
      requiredKey("state", &PullRequest::state),     requiredKey("url", &PullRequest::url),
      optionalKey("isDraft", &PullRequest::isDraft),
  };
}

}  // namespace lanternwick
