/*
 * Asks gh for the pull request of a branch and turns whatever comes back into a Lookup. Each query
 * passes through the overload that takes the path of gh, which runs the command in the worktree's
 * folder and hands the result to interpret. The batch form finds gh once and fans the queries out,
 * giving the outcomes in the order of the requests.
 */
#include "LanternwickKit/Disk/PullRequest.hpp"

#include "LanternwickKit/System/GitService.hpp"
#include "RuleEngine/Concurrency/Concurrently.hpp"
#include "RuleEngine/Document/JSONParser.hpp"
#include "RuleEngine/Text/Text.hpp"

namespace lanternwick {
namespace {

constexpr const char* installSentence = "Install GitHub's gh command to see pull requests.";

}  // namespace

PullRequest::Lookup PullRequest::lookup(const std::string& branch, const std::string& folder, const SystemFacts& facts,
                                        double timeLimit) {
  return lookup(branch, folder, facts.commandPath("gh"), timeLimit);
}

PullRequest::Lookup PullRequest::lookup(const std::string& branch, const std::string& folder,
                                        const std::optional<std::string>& gh, double timeLimit) {
  // No path means gh was not found, so nothing is run.
  if (!gh) return Lookup::unavailable(installSentence);
  // A branch name is outside input and may begin with "-": after "--" gh
  // takes it as the branch, never as one of its options.
  std::vector<std::string> arguments{"pr", "view", "--json", "number,title,state,url,isDraft", "--", branch};
  // gh runs git in the worktree: settings of ours keep the repository's
  // fsmonitor, hooks and signature program from running there.
  return interpret(ProcessRunner::run(*gh, arguments, folder,
                                      GitService::withSafeGitSettings(ProcessRunner::currentEnvironment()), timeLimit));
}

std::vector<PullRequest::Lookup> PullRequest::lookupAll(const std::vector<Request>& requests, const SystemFacts& facts,
                                                        std::size_t concurrency, double timeLimit) {
  // Sized before the fan-out, so each task writes only its own slot and the vector never
  // reallocates under the others.
  std::vector<Lookup> outcomes(requests.size());
  if (requests.empty()) return outcomes;
  std::optional<std::string> gh = facts.commandPath("gh");
  forEachConcurrently(requests.size(), concurrency, [&](std::size_t index) {
    outcomes[index] = lookup(requests[index].branch, requests[index].folder, gh, timeLimit);
  });
  return outcomes;
}

PullRequest::Lookup PullRequest::interpret(const std::expected<ProcessRunner::Output, ProcessError>& output) {
  if (!output) return Lookup::unavailable("Couldn't run gh.");
  // Tested before the status, so a timeout is reported as one whatever status came with it.
  if (output->timedOut) return Lookup::unavailable("GitHub didn't answer in time.");
  if (output->status != 0) {
    std::string message = lowercased(output->standardError.empty() ? output->standardOutput : output->standardError);
    // This comes before the sign-in test because the message can quote the branch: with a branch
    // named "auth-fix", the search for "auth" below would match and ask the user to sign in.
    if (message.find("no pull requests found") != std::string::npos) return Lookup::notFound();
    if (message.find("auth") != std::string::npos || message.find("login") != std::string::npos) {
      return Lookup::unavailable("Sign in with `gh auth login` to see pull requests.");
    }
    return Lookup::notFound();
  }
  auto root = JSONParser{}.parse(output->standardOutput);
  if (!root) return Lookup::notFound();
  auto pullRequest = decodeJSON<PullRequest>(*root);
  // Output that parses as JSON but lacks the expected shape counts as no pull request.
  if (!pullRequest) return Lookup::notFound();
  return Lookup::found(std::move(*pullRequest));
}

}  // namespace lanternwick
