/*
 * Checks how PullRequest::lookup and lookupAll turn what gh prints, and the status it exits with,
 * into a Lookup. Most tests build a StubGitHub, give it a script with behave(), make a SystemFacts
 * for its home and then look up a branch, so the PATH and SHELL already point into the temporary
 * home by then. Results are compared as whole Lookup values, and runs() shows where gh was started
 * and with which arguments. The remaining tests cover a gh that hangs, a machine without gh, and
 * several lookups at once.
 */
#include "LanternwickKit/Disk/PullRequest.hpp"
#include "LanternwickKit/Platform/Files.hpp"
#include "LanternwickKit/Tests/Support/TemporaryHome.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lanternwick {
namespace {

namespace fs = std::filesystem;
using Lookup = PullRequest::Lookup;

// A home with a stub gh first on the PATH (and no login shell to ask), whose
// behaviour each test writes as a shell script body. The stub records its
// working folder and arguments, one per line, in "runs".
class StubGitHub {
 public:
  // The stub's folder comes ahead of /usr/bin and /bin, so it wins over a gh installed there,
  // while the scripts still find tools such as sleep, grep and git.
  StubGitHub() : path_("PATH", (home_ / "bin") + ":/usr/bin:/bin"), shell_("SHELL", home_ / "no-shell") {
    fs::create_directories(home_ / "bin");
    // The space in the name would change the recorded folder if the path were split into words on
    // its way to gh.
    fs::create_directories(home_ / "work tree");
  }

  // Replaces the whole stub. The recording stands before the body, so a body that exits early or
  // calls exec still leaves its run behind, and `>>` lets several runs add up. The path of "runs"
  // sits in single quotes, so the home's path must not contain one.
  void behave(const std::string& body) {
    writeTestFile(home_ / "bin/gh", "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } >> '" +
                                        (home_ / "runs") + "'\n" + body + "\n");
    // Without the execute permission the script could not be started as a program.
    fs::permissions(home_ / "bin/gh", fs::perms::owner_all);
  }

  std::string folder() const { return home_ / "work tree"; }
  const std::string& home() const { return home_.path(); }

  // Gives an empty string if gh was not started, because the file then doesn't exist and nothing
  // is read from it.
  std::string runs() const {
    std::ifstream file(home_ / "runs");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  // Has to stay the first member: members are constructed in this order and destroyed in reverse,
  // so the folder exists before its paths go into PATH and SHELL and outlives both variables.
  TemporaryHome home_;
  ScopedVariable path_;
  ScopedVariable shell_;
};

TEST(PullRequestTests, OutcomesOfWhatGhAnswers) {
  // Left without its closing brace so that a case can add fields, as "found" does with isDraft and
  // an unknown key, or close it at once.
  const std::string json = R"({"number":42,"title":"Fix login","state":"OPEN","url":"https://x/pull/42")";
  struct Case {
    const char* name;
    std::string script;
    Lookup expected;
  };
  // The exit status alone doesn't settle the outcome. Exit 1 gives notFound for "could not resolve
  // host" but unavailable for "Authentication required", even when that text is on stdout, and
  // output that isn't a complete pull request is notFound despite exit 0.
  const Case cases[] = {
      {"found", "echo '" + json + ",\"isDraft\":true,\"extra\":1}'",
       Lookup::found({42, "Fix login", "OPEN", "https://x/pull/42", true})},
      {"found without isDraft", "echo '" + json + "}'",
       Lookup::found({42, "Fix login", "OPEN", "https://x/pull/42", std::nullopt})},
      {"not JSON", "echo 'pull request #42'", Lookup::notFound()},
      {"no url", R"(echo '{"number":42,"title":"t","state":"OPEN"}')", Lookup::notFound()},
      {"number as text", R"(echo '{"number":"42","title":"t","state":"OPEN","url":"u"}')", Lookup::notFound()},
      {"no pull request", "echo 'no pull requests found for branch \"x\"' >&2; exit 1", Lookup::notFound()},
      {"no pull request in capitals", "echo 'NO PULL REQUESTS FOUND' >&2; exit 1", Lookup::notFound()},
      {"signed out", "echo 'To get started with GitHub CLI, please run:  gh auth login' >&2; exit 4",
       Lookup::unavailable("Sign in with `gh auth login` to see pull requests.")},
      {"signed out on stdout", "echo 'Authentication required'; exit 1",
       Lookup::unavailable("Sign in with `gh auth login` to see pull requests.")},
      {"other failure", "echo 'could not resolve host' >&2; exit 1", Lookup::notFound()},
      {"not a program", "exit 0", Lookup::unavailable("Couldn't run gh.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StubGitHub stub;
    stub.behave(c.script);
    // Puts bytes in place of the script that begin like an ELF binary but can't run, so starting
    // gh fails. The literal is split because "E" is a hexadecimal digit and would otherwise be
    // read as part of the \x escape.
    if (std::string(c.name) == "not a program")
      writeTestFile(stub.home() + "/bin/gh",
                    "\x7f"
                    "ELF garbage");
    SystemFacts facts(stub.home());
    EXPECT_EQ(PullRequest::lookup("feature/login", stub.folder(), facts), c.expected);
  }
}

TEST(PullRequestTests, BranchGoesAfterTheOptionsInTheWorktree) {
  StubGitHub stub;
  stub.behave("exit 1");
  SystemFacts facts(stub.home());
  EXPECT_EQ(PullRequest::lookup("--web", stub.folder(), facts), Lookup::notFound());
  // The first line is the working folder, then one line for each argument. A branch named like an
  // option has to follow "--", or gh would take it for the option.
  EXPECT_EQ(stub.runs(), stub.folder() + "\npr\nview\n--json\nnumber,title,state,url,isDraft\n--\n--web\n");
}

// gh runs git in the worktree; the repository there names an fsmonitor and a
// signature program, and its last commit is signed. The git that gh runs
// starts neither.
TEST(PullRequestTests, TheGitGhRunsRunsNoneOfTheRepositorysPrograms) {
  StubGitHub stub;
  const std::string marker = stub.home() + "/marker";
  const std::string program = stub.home() + "/attack";
  writeTestFile(program, "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\n");
  fs::permissions(program, fs::perms::owner_all);
  // Runs git in the work tree and returns its trimmed output, so that one call's hash can be an
  // argument of the next. The name and email come with -c, so committing doesn't depend on the
  // machine's git settings.
  auto git = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {"-C", stub.folder(), "-c", "user.name=T", "-c", "user.email=t@example.invalid"});
    auto output = ProcessRunner::run("/usr/bin/git", arguments, std::nullopt, std::nullopt, 20);
    EXPECT_TRUE(output && output->status == 0) << (output ? output->standardError : "not started");
    return output ? std::string(trimmedWhiteSpace(output->standardOutput)) : std::string();
  };
  git({"init", "-q"});
  writeTestFile(stub.folder() + "/README", "hello\n");
  git({"add", "README"});
  git({"commit", "-q", "-m", "start"});
  // A commit object written by hand, so no key is needed: it reuses the first commit's tree and
  // carries a gpgsig header whose continuation lines start with a space. hash-object stores it and
  // prints its id, which update-ref then makes the HEAD.
  writeTestFile(stub.home() + "/signed",
                "tree " + git({"rev-parse", "HEAD^{tree}"}) +
                    "\nauthor T <t@example.invalid> 1700000000 +0000\n"
                    "committer T <t@example.invalid> 1700000000 +0000\n"
                    "gpgsig -----BEGIN PGP SIGNATURE-----\n \n AAAA\n -----END PGP SIGNATURE-----\n\n"
                    "signed\n");
  git({"update-ref", "HEAD", git({"hash-object", "-t", "commit", "-w", stub.home() + "/signed"})});
  // Set after the commits are made, so that the add and commit above don't already start the
  // program.
  git({"config", "core.fsmonitor", program});
  git({"config", "log.showSignature", "true"});
  git({"config", "gpg.program", program});
  const std::string asks = "git status --porcelain >/dev/null 2>&1; git log -1 --format=%ct >/dev/null 2>&1";

  // The attack works on the git a program runs with the app's own environment.
  (void)ProcessRunner::run("/bin/sh", {"-c", asks}, stub.folder(), std::nullopt, 20);
  // git passes --verify to the signature program, so finding it proves that this repository really
  // makes a plain git start it. Without this check, the last expectation could hold just because
  // the setup had no effect.
  ASSERT_NE(readFile(marker).value_or("").find("--verify"), std::string::npos) << "the attack is not shown";
  // From here on, a marker can only come from the git that the stub runs.
  fs::remove(marker);

  stub.behave(asks + "; exit 1");
  SystemFacts facts(stub.home());
  EXPECT_EQ(PullRequest::lookup("main", stub.folder(), facts), Lookup::notFound());
  // Shows that the stub did run, so a missing marker isn't explained by gh not having been
  // started.
  EXPECT_EQ(stub.runs(), stub.folder() + "\npr\nview\n--json\nnumber,title,state,url,isDraft\n--\nmain\n");
  EXPECT_FALSE(fs::exists(marker)) << readFile(marker).value_or("");
}

TEST(PullRequestTests, HangingGhRunsOutOfTime) {
  StubGitHub stub;
  // exec lets sleep take over the shell's process, so stopping that one process leaves no child
  // behind.
  stub.behave("exec sleep 60");
  SystemFacts facts(stub.home());
  EXPECT_EQ(PullRequest::lookup("main", stub.folder(), facts, 0.5),
            Lookup::unavailable("GitHub didn't answer in time."));
}

TEST(PullRequestTests, WithoutGhNothingRuns) {
  TemporaryHome home;
  fs::create_directories(home / "empty");
  ScopedVariable path("PATH", home / "empty");
  ScopedVariable shell("SHELL", home / "no-shell");
  SystemFacts facts(home.path());
  // commandPath can find gh outside the PATH set here, and then the expected answer would not
  // apply.
  if (facts.commandPath("gh")) GTEST_SKIP() << "this machine has gh in a standard folder";
  const Lookup install = Lookup::unavailable("Install GitHub's gh command to see pull requests.");
  EXPECT_EQ(PullRequest::lookup("main", home.path(), facts), install);
  // Even without gh, the batch gives one answer per request.
  EXPECT_EQ(PullRequest::lookupAll({{"a", home.path()}, {"b", home.path()}}, facts),
            (std::vector<Lookup>{install, install}));
}

TEST(PullRequestTests, BatchKeepsRequestOrderWithBoundedConcurrency) {
  // In the script below, $6 is the branch, after "pr", "view", "--json", the field list and "--".
  // The test reads "peak" from the stub's home, so the script's HOME has to be that folder.
  StubGitHub stub;
  // Each run holds a slot file while it works; "peak" ends up with the most
  // slots seen at once.
  stub.behave(R"(branch="$6"
touch "$HOME/slot-$branch"
count=$(ls "$HOME" | grep -c '^slot-')
echo "$count" >> "$HOME/peak"
sleep 0.2
rm "$HOME/slot-$branch"
case "$branch" in
  none) echo 'no pull requests found' >&2; exit 1 ;;
  *) echo "{\"number\":${branch#b},\"title\":\"$branch\",\"state\":\"MERGED\",\"url\":\"u\"}" ;;
esac)");
  std::vector<PullRequest::Request> requests;
  std::vector<Lookup> expected;
  // Each answer can be told apart by its place: branch "b3" yields number 3 and title "b3", since
  // the script strips the "b". The fourth request fails, which must not shift or stop the ones
  // after it.
  for (int index = 1; index <= 6; ++index) {
    std::string branch = index == 4 ? "none" : "b" + std::to_string(index);
    requests.push_back({branch, stub.folder()});
    expected.push_back(index == 4 ? Lookup::notFound() : Lookup::found({index, branch, "MERGED", "u", std::nullopt}));
  }
  SystemFacts facts(stub.home());
  EXPECT_EQ(PullRequest::lookupAll(requests, facts, 2), expected);
  std::ifstream peaks(stub.home() + "/peak");
  int peak = 0;
  for (int count = 0; peaks >> count;) peak = std::max(peak, count);
  // A run counts its own slot, so a peak of 0 would mean that nothing was recorded and the upper
  // limit had not been tested.
  EXPECT_GE(peak, 1);
  EXPECT_LE(peak, 2);
}

}  // namespace
}  // namespace lanternwick
