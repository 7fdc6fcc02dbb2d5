#pragma once

// The model's live agent sessions, token use from transcripts and transcript search.

#include "Lanternwick/Model/Area.hpp"
#include "Lanternwick/Model/ModelContext.hpp"
#include "Lanternwick/Model/StopFlag.hpp"
#include "LanternwickKit/Sessions/LiveSession.hpp"
#include "LanternwickKit/Sessions/SessionStore.hpp"
#include "LanternwickKit/Sessions/TranscriptSummary.hpp"
#include "LanternwickKit/Sessions/UsageSummary.hpp"

#include <QFuture>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lanternwick {

// Sessions that need the user come first: waiting, working, idle, then the
// busier one (no reading counts as 0 %).
bool liveSessionPrecedes(const LiveSession& a, const LiveSession& b);
// Sorts by `liveSessionPrecedes`, keeping equals in the order they came.
void sortLiveSessions(std::vector<LiveSession>& sessions);

class SessionsArea final : public AreaOf<SessionsArea> {
  Q_OBJECT

 public:
  // The observed properties, each announced by `changed`.
  enum class Field {
    liveSessions,
    backgroundHelpers,
    hasScannedSessions,
    sessionCPUHistory,
    transcriptSummaries,
    skillUsage,
    isLoadingUsage,
    usageProgress,
    searchResults,
    isSearching,
    lastSearch
  };
  Q_ENUM(Field)

  explicit SessionsArea(ModelContext& context, QObject* parent = nullptr);

  // The pause after a keystroke before a search runs, and how many it finds.
  static constexpr double searchDelay = 0.35;
  static constexpr std::int64_t searchLimit = 60;

  // Stores a scan: sessions and helpers apart, in scan order, and one total
  // of the sessions' CPU in the history.
  void applyScan(std::vector<LiveSession> scanned);

  // Today's use priced by `pricer`; none before the first usage load.
  std::optional<UsageTotal> todayUsage(const UsagePricer& pricer) const;
  // Reads every transcript in the background; a request while one runs is
  // dropped. Progress lines arrive in order, before the summaries.
  // Ends when the summaries are stored; a call while one load runs answers
  // with that load.
  QFuture<void> loadUsage();
  // Searches after a pause: each call cancels the pending one and stops the
  // running one, whose results never land. A query under two characters
  // (trimmed) clears the results at once.
  void search(std::string_view query);

  const std::vector<LiveSession>& liveSessions() const { return liveSessions_; }
  void setLiveSessions(std::vector<LiveSession> value) { assign(liveSessions_, std::move(value), Field::liveSessions); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeLiveSessions(Change change) {
    change(liveSessions_);
    touch(Field::liveSessions);
  }

  const std::vector<LiveSession>& backgroundHelpers() const { return backgroundHelpers_; }
  void setBackgroundHelpers(std::vector<LiveSession> value) {
    assign(backgroundHelpers_, std::move(value), Field::backgroundHelpers);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeBackgroundHelpers(Change change) {
    change(backgroundHelpers_);
    touch(Field::backgroundHelpers);
  }

  bool hasScannedSessions() const { return hasScannedSessions_; }
  void setHasScannedSessions(bool value) { assign(hasScannedSessions_, value, Field::hasScannedSessions); }

  const std::shared_ptr<LiveSessionService>& liveScanner() const { return liveScanner_; }
  void setLiveScanner(std::shared_ptr<LiveSessionService> value) { keep(liveScanner_, std::move(value)); }

  const std::shared_ptr<TranscriptService>& sessionStore() const { return sessionStore_; }
  void setSessionStore(std::shared_ptr<TranscriptService> value) { keep(sessionStore_, std::move(value)); }

  const std::vector<double>& sessionCPUHistory() const { return sessionCPUHistory_; }
  void setSessionCPUHistory(std::vector<double> value) {
    assign(sessionCPUHistory_, std::move(value), Field::sessionCPUHistory);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeSessionCPUHistory(Change change) {
    change(sessionCPUHistory_);
    touch(Field::sessionCPUHistory);
  }

  const std::optional<std::vector<TranscriptSummary>>& transcriptSummaries() const { return transcriptSummaries_; }
  // Stores the summaries with the skill usage they give (announced first, so
  // a screen drawing the summaries finds it current).
  void setTranscriptSummaries(std::optional<std::vector<TranscriptSummary>> value);
  // Per skill name, the count and the latest use over every summary; none
  // before the first usage load. Made once per load, off the GUI thread.
  const std::optional<TextMap<SkillUse>>& skillUsage() const { return skillUsage_; }

  bool isLoadingUsage() const { return isLoadingUsage_; }
  void setIsLoadingUsage(bool value) { assign(isLoadingUsage_, value, Field::isLoadingUsage); }

  const std::string& usageProgress() const { return usageProgress_; }
  void setUsageProgress(std::string value) { assign(usageProgress_, std::move(value), Field::usageProgress); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeUsageProgress(Change change) {
    change(usageProgress_);
    touch(Field::usageProgress);
  }

  const std::vector<SessionStore::SearchResult>& searchResults() const { return searchResults_; }
  void setSearchResults(std::vector<SessionStore::SearchResult> value) {
    assign(searchResults_, std::move(value), Field::searchResults);
  }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeSearchResults(Change change) {
    change(searchResults_);
    touch(Field::searchResults);
  }

  bool isSearching() const { return isSearching_; }
  void setIsSearching(bool value) { assign(isSearching_, value, Field::isSearching); }

  const std::string& lastSearch() const { return lastSearch_; }
  void setLastSearch(std::string value) { assign(lastSearch_, std::move(value), Field::lastSearch); }
  // For a change made in place: announced even when nothing changed.
  template <typename Change>
  void changeLastSearch(Change change) {
    change(lastSearch_);
    touch(Field::lastSearch);
  }

  const std::optional<QFuture<void>>& searchTask() const { return searchTask_; }
  void setSearchTask(std::optional<QFuture<void>> value) { keep(searchTask_, std::move(value)); }

  const StopFlag& searchStop() const { return searchStop_; }
  void setSearchStop(StopFlag value) { keep(searchStop_, std::move(value)); }

 signals:
  void changed(lanternwick::SessionsArea::Field field);

 private:
  void storeSummaries(std::vector<TranscriptSummary> summaries, TextMap<SkillUse> skills);
  ModelContext& context_;
  std::vector<LiveSession> liveSessions_;
  std::vector<LiveSession> backgroundHelpers_;
  bool hasScannedSessions_ = false;
  std::shared_ptr<LiveSessionService> liveScanner_;
  std::shared_ptr<TranscriptService> sessionStore_;
  std::vector<double> sessionCPUHistory_;
  std::optional<std::vector<TranscriptSummary>> transcriptSummaries_;
  std::optional<TextMap<SkillUse>> skillUsage_;
  bool isLoadingUsage_ = false;
  QFuture<void> usageLoad_;
  std::string usageProgress_;
  std::vector<SessionStore::SearchResult> searchResults_;
  bool isSearching_ = false;
  std::string lastSearch_;
  std::optional<QFuture<void>> searchTask_;
  StopFlag searchStop_;
  // The pause before the next search, and the number of the newest search:
  // a result of an older one never lands.
  std::shared_ptr<ScheduledCall> pendingSearch_;
  std::uint64_t searchGeneration_ = 0;
};

}  // namespace lanternwick
