#pragma once

// The design system's confirmation and alert: a window-modal dialog with its
// title and message inside it (not only in the window manager's title bar),
// an optional list of lines in the monospaced face, and design-system
// buttons. Every text is plain text: a title, message or line that looks
// like markup is shown as written, and there is no way to hand the dialog
// rich text. The one styling is `setMessageWithCodeSpans`, which draws
// `code` spans through the inline-Markdown path that escapes everything
// else and opens no links.
//
// One button is the default (drawn primary, pressed by Return) and the
// cancel button answers Escape and closing the window; a dialog without a
// cancel button takes its only button for both, as an alert does.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace lanternwick {

class StudioText;

class StudioDialog final : public QDialog {
  Q_OBJECT
 public:
  enum class Role { confirm, destructive, cancel };

  explicit StudioDialog(QWidget* parent);

  void setTitle(const QString& title);
  QString title() const;
  void setMessage(const QString& message);
  QString message() const;
  // The message with each `code` span in the monospaced face; the rest,
  // backquotes aside, exactly as written.
  void setMessageWithCodeSpans(const QString& message);
  // Lines shown one under another in a well in the monospaced face, each
  // whole (wrapped where it must be, anywhere), never joined; a control or
  // bidi character shows as U+FFFD. A long list scrolls.
  void setLines(const QStringList& lines);
  QStringList lines() const;
  // The widget that paints them; its accessible name is the lines.
  QWidget* linesView() const;

  QAbstractButton* addButton(const QString& title, Role role);
  QList<QAbstractButton*> buttons() const { return buttons_; }
  Role buttonRole(QAbstractButton* button) const;
  // The first button of the role, if any.
  QAbstractButton* button(Role role) const;
  void setDefaultButton(QAbstractButton* button);
  QAbstractButton* defaultButton() const { return default_; }
  // The cancel button, else the only button.
  QAbstractButton* escapeButton() const;
  // The button that closed the dialog; the escape button when it closed
  // any other way; none while it is open.
  QAbstractButton* clickedButton() const { return clicked_; }

 public slots:
  void reject() override;
  void setVisible(bool visible) override;

 protected:
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void restyleButtons();
  void finishWith(QAbstractButton* button);

  StudioText* title_;
  StudioText* message_;
  QLabel* codeSpanMessage_;
  QWidget* well_;
  QScrollArea* scroll_;
  QWidget* lines_;
  QHBoxLayout* buttonRow_;
  QStringList lineTexts_;
  QString messageText_;
  QList<QAbstractButton*> buttons_;
  QList<Role> roles_;
  QAbstractButton* default_ = nullptr;
  QAbstractButton* clicked_ = nullptr;
};

}  // namespace lanternwick
