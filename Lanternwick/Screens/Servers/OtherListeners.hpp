#pragma once

// The processes that listen on ports but are not dev servers, gathered into
// apps by name in a card that folds: collapsed, one header line previewing
// the apps and their ports; expanded, a row per app. Lanternwick offers no
// action on them. The card keeps its rows by app name across scans.

#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/Motion.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/Servers/ListenerApps.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <memory>

namespace lanternwick {

class StudioText;

// One app: its icon, name, how many processes, and its ports as chips. One
// element for screen readers: "postgres, ports 5432, 5433".
class OtherListenerRow final : public QWidget {
  Q_OBJECT
 public:
  explicit OtherListenerRow(ListenerApp app, QWidget* parent = nullptr);
  void setApp(ListenerApp app);
  const ListenerApp& app() const { return app_; }
  const ListenerRowLook& look() const { return look_; }
  // The chips' texts as shown.
  QStringList chipTexts() const;

 private:
  void applyLook();

  ListenerApp app_;
  ListenerRowLook look_;
  QWidget* icon_ = nullptr;
  StudioText* name_ = nullptr;
  StudioText* processes_ = nullptr;
  QWidget* chips_ = nullptr;
};

class OtherListeners final : public QWidget {
  Q_OBJECT
 public:
  OtherListeners(std::vector<DevServer> servers, bool expanded, QWidget* parent = nullptr);
  ~OtherListeners() override;

  void setServers(std::vector<DevServer> servers);
  const std::vector<ListenerApp>& apps() const { return apps_; }

  bool expanded() const { return expanded_; }
  // Folds or unfolds as a click does, without telling anyone.
  void setExpanded(bool expanded);
  // The header, a button whose click toggles the card.
  QAbstractButton* header() const { return header_; }
  // The rows shown (none while collapsed).
  std::vector<OtherListenerRow*> rows() const;
  // The preview's chips as shown now; empty while expanded.
  QStringList previewTexts() const;
  bool hovering() const { return hovering_; }

 signals:
  // The user folded or unfolded the card.
  void expandedChanged(bool expanded);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildPreview();
  void choosePreviewForWidth();
  void applyProgress();

  std::vector<DevServer> servers_;
  std::vector<ListenerApp> apps_;
  bool expanded_;
  bool hovering_ = false;
  QAbstractButton* header_ = nullptr;
  SymbolView* chevron_ = nullptr;
  QWidget* titleBlock_ = nullptr;
  QWidget* preview_ = nullptr;
  std::vector<QWidget*> candidates_;
  QWidget* rowsHolder_ = nullptr;
  std::unique_ptr<KeyedList<ListenerApp, std::string, OtherListenerRow>> rows_;
  AnimatedValue progress_;  // 0 collapsed, 1 expanded
};

}  // namespace lanternwick
