#pragma once

// The settings screen's building blocks: a titled card with a symbol tile,
// header actions, rows and a footer; one labelled row with its control at
// the right; and the chip of one protected port. They hold no state and call
// nothing on the model: the screen hands them texts and actions.

#include "Lanternwick/DesignSystem/StudioTokens.hpp"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;

namespace lanternwick {

class StudioText;

class SettingsCard final : public QWidget {
  Q_OBJECT
 public:
  // An empty footer shows neither the rule nor any room for it.
  SettingsCard(const QString& title, const QString& systemImage, StudioTone tone, const QString& footer = {},
               QWidget* parent = nullptr);

  QString title() const { return title_; }
  // At the header's right end, in the order added.
  void addAction(QWidget* action);
  // Under the header (or the rows before), in the order added.
  void addRow(QWidget* row);
  QVBoxLayout* rows() const { return rows_; }
  void setFooter(const QString& footer);
  QString footer() const;
  bool showsFooter() const;

 private:
  QString title_;
  QHBoxLayout* actions_;
  QVBoxLayout* rows_;
  QWidget* footerBlock_;
  StudioText* footerText_;
};

class SettingRow final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int minimumHeight = 48;

  // The label is shown as written; `mono` draws it in the monospaced face
  // (paths). An empty detail shows none.
  SettingRow(const QString& label, const QString& detail = {}, bool mono = false, QWidget* parent = nullptr);

  // At the row's right end, in the order added.
  void addControl(QWidget* control);
  void setDetail(const QString& detail);
  QString label() const;
  QString detail() const;
  StudioText* labelText() const { return label_; }
  StudioText* detailText() const { return detail_; }
  // Whether the controls sit under the label, the row being too narrow for
  // both side by side.
  bool stacked() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Between the label and the control when they sit side by side.
  static constexpr int besideGap = 8 + 16;

  QBoxLayout* row_;
  QSpacerItem* gap_;
  StudioText* label_;
  StudioText* detail_;
  QHBoxLayout* controls_;
};

class PortToken final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int tokenHeight = 24;

  // `remove` runs from the chip's button; a default port has none.
  PortToken(std::int64_t port, bool isDefault, std::function<void()> remove = {}, QWidget* parent = nullptr);

  std::int64_t port() const { return port_; }
  bool isDefault() const { return isDefault_; }
  // The remove button; null for a default port.
  QAbstractButton* removeButton() const { return remove_; }
  QColor contentColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRectF numberRect() const;
  QRectF markRect() const;

  std::int64_t port_;
  bool isDefault_;
  QString number_;
  QAbstractButton* remove_ = nullptr;
};

}  // namespace lanternwick
