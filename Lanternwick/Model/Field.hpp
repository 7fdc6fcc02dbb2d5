#pragma once

// The model's observed properties, one name each. An area announces a change
// with `changed(Field)`; the root re-announces it, so a screen listens to one
// signal and picks the fields it draws.

#include <QMetaType>

namespace lanternwick {

enum class Field {
  // the root
  selection,
  focusedFindingGroup,
  lastError,
  storedSettings,
  notificationState,
  lastWidgetSnapshot,
  // view preferences
  appearance,
  hotKey,
  hotKeyAvailability,
  usageRange,
  showsOtherListeners,
  // configuration
  pack,
  packError,
  bundledPack,
  report,
  isChecking,
  historyVersions,
  mcpResults,
  checkingMCP,
  allSuggestions,
  rulePackStatus,
  packUpdater,
  watcher,
  recheckTask,
  toolUpdates,
  knownToolVersions,
  dismissedUpdates,
  fixableFindings,
  recentFixes,
  recentShares,
  // servers
  servers,
  hasScannedPorts,
  stopping,
  portScanner,
  liveViewers,
  cpuHistory,
  serverCPUHistory,
  serverMemoryHistory,
  containers,
  lastContainerScan,
  // sessions
  liveSessions,
  backgroundHelpers,
  hasScannedSessions,
  liveScanner,
  sessionStore,
  sessionCPUHistory,
  transcriptSummaries,
  skillUsage,
  isLoadingUsage,
  usageProgress,
  searchResults,
  isSearching,
  lastSearch,
  searchTask,
  searchStop,
  // disk
  diskReport,
  isScanningDisk,
  diskProgress,
  diskSelection,
  isCleaning,
  cleanupProgress,
  cleanupResults,
  cleanupItems,
  cleanupCurrent,
  cleanupOutcomes,
  cleanupStopRequested,
  cleanupStop,
  freedHistory,
  recentlyCleaned,
  recentlyCleanedStates,
  freeSpace,
  puttingBack,
  // worktrees
  worktrees,
  staleWorktrees,
  isScanningWorktrees,
  isPruningWorktrees,
  pullRequests,
  isCheckingPullRequests,
};

}  // namespace lanternwick

Q_DECLARE_METATYPE(lanternwick::Field)
