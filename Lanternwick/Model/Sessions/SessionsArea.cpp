/*
 * Keeps the model of agent sessions current from scans, transcript loads and searches. Transcript
 * reading and searching run as jobs that hold their own shared pointer to the store, and results
 * return to the area through Tasks::apply or the application's event queue. Observed properties
 * change through setters that announce a Field, so the order of the calls is the order in which
 * observers see the change. Overlapping usage loads share one job, while a new search replaces the
 * one before it.
 */
#include "Lanternwick/Model/Sessions/SessionsArea.hpp"

#include "Lanternwick/Model/Servers/ServersArea.hpp"
#include "RuleEngine/Text/Text.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace lanternwick {

namespace {

int activityRank(LiveSession::Activity activity) {
  switch (activity) {
    case LiveSession::Activity::waiting: return 0;
    case LiveSession::Activity::working: return 1;
    case LiveSession::Activity::idle: return 2;
  }
  // Only a value outside the three cases gets here; it sorts with the idle sessions.
  return 2;
}

// Runs `step` on the GUI thread while the area lives. Called from a job: the
// area is only reached there, never read from the job's thread.
template <typename Step>
void onGUIThread(QPointer<SessionsArea> area, Step step) {
  // The call is addressed to the application object because the area may be gone by now. Queued
  // delivery keeps the steps in the order they were posted.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [area, step = std::move(step)]() mutable {
        // Checked when the step runs, not when it is posted: an area destroyed in between leaves a
        // null pointer and the step is dropped.
        if (area) step(*area);
      },
      Qt::QueuedConnection);
}

}  // namespace

bool liveSessionPrecedes(const LiveSession& a, const LiveSession& b) {
  const int rankA = activityRank(a.activity);
  const int rankB = activityRank(b.activity);
  // CPU decides only between equal ranks, so a waiting session at 1 % still precedes a working one
  // at 90 %.
  if (rankA != rankB) return rankA < rankB;
  return a.cpuPercent.value_or(0) > b.cpuPercent.value_or(0);
}

void sortLiveSessions(std::vector<LiveSession>& sessions) {
  std::stable_sort(sessions.begin(), sessions.end(), liveSessionPrecedes);
}

SessionsArea::SessionsArea(ModelContext& context, QObject* parent) : AreaOf(parent), context_(context) {}

void SessionsArea::applyScan(std::vector<LiveSession> scanned) {
  std::vector<LiveSession> live;
  std::vector<LiveSession> helpers;
  for (auto& session : scanned) (session.isBackgroundHelper ? helpers : live).push_back(std::move(session));
  setLiveSessions(std::move(live));
  setBackgroundHelpers(std::move(helpers));
  setHasScannedSessions(true);
  double cpu = 0;
  // Reads the member because `live` has been moved from. Helpers are left out of the total.
  for (const auto& session : liveSessions_) cpu += session.cpuPercent.value_or(0);
  changeSessionCPUHistory([&](auto& history) { ServersArea::appendSample(history, cpu); });
}

std::optional<UsageTotal> SessionsArea::todayUsage(const UsagePricer& pricer) const {
  // Only a missing load gives none; a load that found no transcripts still gives a total.
  if (!transcriptSummaries_) return std::nullopt;
  const UsageSummary summary{SessionStore::usageRows(*transcriptSummaries_), pricer};
  return summary.since(UsageRow::dayKey(context_.clock.now(), DayCalendar::current())).overall();
}

QFuture<void> SessionsArea::loadUsage() {
  if (!sessionStore_) return Tasks::finished();
  if (isLoadingUsage_) return usageLoad_;
  setIsLoadingUsage(true);
  setUsageProgress("");
  QPointer<SessionsArea> area(this);
  // The job captures the store itself, so replacing it through setSessionStore during a load
  // doesn't take it away from the job.
  auto job = context_.tasks.run(Priority::utility, [store = sessionStore_, area] {
    std::vector<TranscriptSummary> summaries = store->refresh([area](std::int64_t done, std::int64_t total) {
      onGUIThread(area, [line = std::to_string(done) + " of " + std::to_string(total) +
                                " sessions"](SessionsArea& self) { self.setUsageProgress(line); });
    });
    // Must come before the summaries are moved into the pair.
    TextMap<SkillUse> skills = SessionStore::skillUsage(summaries);
    return std::pair{std::move(summaries), std::move(skills)};
  });
  // The result comes through the same queue as the progress lines, after them.
  usageLoad_ = Tasks::apply(job, this, [this](std::pair<std::vector<TranscriptSummary>, TextMap<SkillUse>> loaded) {
    // Stored before the loading flag falls, so an observer of the flag finds the new summaries in
    // place.
    storeSummaries(std::move(loaded.first), std::move(loaded.second));
    setIsLoadingUsage(false);
  });
  return usageLoad_;
}

void SessionsArea::setTranscriptSummaries(std::optional<std::vector<TranscriptSummary>> value) {
  if (!value) {
    assign(skillUsage_, std::nullopt, Field::skillUsage);
    assign(transcriptSummaries_, std::nullopt, Field::transcriptSummaries);
    return;
  }
  // Derived before `value` is moved from, and on the caller's thread, unlike in loadUsage.
  TextMap<SkillUse> skills = SessionStore::skillUsage(*value);
  storeSummaries(std::move(*value), std::move(skills));
}

void SessionsArea::storeSummaries(std::vector<TranscriptSummary> summaries, TextMap<SkillUse> skills) {
  assign(skillUsage_, std::move(skills), Field::skillUsage);
  assign(transcriptSummaries_, std::move(summaries), Field::transcriptSummaries);
}

void SessionsArea::search(std::string_view query) {
  if (pendingSearch_) pendingSearch_->cancel();
  pendingSearch_.reset();
  searchStop_.stop();
  // The old flag stays stopped for the job that holds it, so this search needs a fresh one.
  setSearchStop(StopFlag());
  // Counted up even for a query too short to run, so a late result can't refill the list cleared
  // below.
  const std::uint64_t generation = ++searchGeneration_;
  const std::string trimmed(trimmedWhiteSpace(query));
  setLastSearch(trimmed);
  // Counts characters as the user sees them, not bytes: "é" takes two bytes in UTF-8 but is one
  // character, so it doesn't search.
  if (!sessionStore_ || graphemeCount(trimmed) < 2) {
    setSearchResults({});
    setIsSearching(false);
    setSearchTask(std::nullopt);
    return;
  }
  setIsSearching(true);
  pendingSearch_ = context_.scheduler.schedule(searchDelay, this, [this, trimmed, generation] {
    pendingSearch_.reset();
    auto job =
        context_.tasks.run(Priority::userInitiated, [store = sessionStore_, trimmed, stop = searchStop_.question()] {
          return store->search(trimmed, searchLimit, stop);
        });
    setSearchTask(Tasks::apply(job, this, [this, generation](std::vector<SessionStore::SearchResult> found) {
      // Stopping can come too late for a job that has already finished. If search 4 begins while
      // the result of search 3 is on its way, 3 differs from 4 and the result is dropped, leaving
      // the flag and task to search 4.
      if (generation != searchGeneration_) return;
      setSearchResults(std::move(found));
      setIsSearching(false);
      setSearchTask(std::nullopt);
    }));
  });
}

}  // namespace lanternwick
