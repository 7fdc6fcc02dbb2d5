#pragma once

// One transcript the search found: its tool, project and last activity, its
// matching passages with the searched words marked, and three actions: copy
// the command that resumes the session ("Copied" for 1.5 s of the model's
// time), show the transcript file, show the session's folder.

#include "Lanternwick/Model/Sessions/SearchPresenter.hpp"
#include "Lanternwick/Screens/Sessions/SessionsScreen.hpp"

#include <QWidget>

#include <memory>

namespace lanternwick {

class ScheduledCall;
class StudioButton;
class StudioCard;

// The snippet as rich text: every piece escaped, each occurrence of the
// query in a span of its own (semibold, ink, on blue at 0.24).
QString highlightedSnippet(const std::string& snippet, const QString& query);

class SearchResultCard final : public QWidget {
  Q_OBJECT
 public:
  SearchResultCard(const SessionsScreen::Inputs& inputs, SessionStore::SearchResult result, QString query,
                   QWidget* parent = nullptr);

  // A newer list may bring the same transcript with other matches or query.
  void setResult(SessionStore::SearchResult result, QString query);
  const SessionStore::SearchResult& result() const { return result_; }
  const SearchResultLook& look() const { return look_; }

  void copyResumeCommand();
  void showTranscript();
  void showFolder();
  bool copied() const { return copied_; }

  // The parts, for a look from a test; null when absent.
  StudioButton* copyButton() const { return copy_; }
  StudioButton* transcriptButton() const { return transcript_; }
  StudioButton* folderButton() const { return folder_; }
  QStringList snippetTexts() const;  // as rich text

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void rebuild();
  void showCopied();

  SessionsScreen::Inputs inputs_;
  SessionStore::SearchResult result_;
  QString query_;
  SearchResultLook look_;
  StudioCard* card_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* body_ = nullptr;
  StudioButton* copy_ = nullptr;
  StudioButton* transcript_ = nullptr;
  StudioButton* folder_ = nullptr;
  bool copied_ = false;
  std::shared_ptr<ScheduledCall> firstWait_;
};

}  // namespace lanternwick
