#pragma once

// A line or paragraph of text from a caller, painted in a token's colour and a
// design-system face. It is always plain text (never read as HTML), one line
// cut with an ellipsis (at its end, or in its middle for machine text such as
// a path or a command) or wrapped onto as many lines as it needs, and it
// carries its text as its accessible name.

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QFont>
#include <QWidget>

#include <string_view>

class QTextLayout;

namespace lanternwick {

// A tooltip that shows the text exactly as written. Qt reads a tooltip that
// looks like markup as rich text, so outside text (a path, a title) is
// escaped and marked as rich text itself.
QString plainToolTip(const QString& text);

// Text from the model (UTF-8) as a QString: the one conversion screens use.
QString qText(std::string_view text);

class StudioText;

// One line of machine text (a path, a command, a branch) that loses its
// middle when too long and shows the whole as a tooltip.
StudioText* middleElidedText(const QString& text, QFont font, const StudioToken& token, QWidget* parent = nullptr);

class StudioText final : public QWidget {
  Q_OBJECT
 public:
  enum class Lines { one, wrap };

  StudioText(const QString& text, QFont font, const StudioToken& token, Lines lines = Lines::one,
             Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setToken(const StudioToken& token);
  void setLetterSpacing(double pixels);
  // Shown in capitals (the text itself stays as given).
  void setCapitals(bool capitals);
  bool capitals() const { return capitals_; }
  // Where one line loses text when too long: Qt::ElideRight (the default) or
  // Qt::ElideMiddle ("~/code/…/web"), which also shows the whole text as a tooltip.
  void setElideMode(Qt::TextElideMode mode);
  // A wrapped text's strong start (a figure) in its own face and colour,
  // wrapped with the text as one paragraph, so a second line starts at the
  // left edge rather than under the text beside it.
  void setLead(const QString& lead, QFont font, const StudioToken& token);
  QString lead() const { return lead_; }
  Qt::TextElideMode elideMode() const { return elide_; }
  // The widest a wrapped text grows before it wraps.
  void setMaximumTextWidth(int width);
  QColor color() const { return Studio::color(*token_); }
  // The text as drawn: capitals applied (not cut).
  QString shownText() const;
  // The one line as drawn at the current width, cut if it must be.
  QString elidedText() const;
  // Whether the one line had to be cut to fit.
  bool cut() const;
  // Where the one line's baseline lies, in the widget's coordinates.
  double baseline() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return lines_ == Lines::wrap; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont shownFont() const;
  int flags() const;
  // The lead and the text laid out as one paragraph in the width; its height.
  double layOutWithLead(QTextLayout& layout, double width) const;

  QString text_;
  QFont font_;
  const StudioToken* token_;
  Lines lines_;
  Qt::Alignment alignment_;
  bool capitals_ = false;
  Qt::TextElideMode elide_ = Qt::ElideRight;
  int maximumTextWidth_ = QWIDGETSIZE_MAX;
  QString lead_;
  QFont leadFont_;
  const StudioToken* leadToken_ = nullptr;
};

}  // namespace lanternwick
