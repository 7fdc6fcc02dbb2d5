#pragma once

// A keyboard shortcut that belongs to the page its widget sits on (the
// nearest StudioPage, else the window), so the same key on two pages is never
// ambiguous. When one page has two for the same key, the one in the page's
// header wins and the other stays quiet. It acts only while its widget is
// shown and enabled. A key with Ctrl, Alt or Meta answers wherever focus is
// in the window (the sidebar, or nowhere after a click); a bare key only
// while focus is on the page.

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <functional>

namespace lanternwick {

class PageShortcut final : public QObject {
  Q_OBJECT
 public:
  PageShortcut(QWidget* owner, const QKeySequence& key, std::function<void()> activated);
  ~PageShortcut() override;

  // The shortcut while its widget is on a page; null before.
  QShortcut* shortcut() const { return shortcut_; }
  // Whether this one answers its key on its page now.
  bool active() const { return shortcut_ && shortcut_->isEnabled(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void attach();
  bool inHeader() const;

  QWidget* owner_;
  QKeySequence key_;
  std::function<void()> activated_;
  QPointer<QWidget> scope_;
  QPointer<QShortcut> shortcut_;
};

}  // namespace lanternwick
