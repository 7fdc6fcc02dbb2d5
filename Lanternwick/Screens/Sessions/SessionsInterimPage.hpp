#pragma once

// What the Sessions section shows until its screen is built: the live
// sessions list, or the Usage view on its "usage" tab. Only the shown tab's
// view exists.

#include "Lanternwick/Screens/DemoControls.hpp"

#include <QWidget>

#include <string>

namespace lanternwick {

class AppModel;
class StudioPage;

class SessionsInterimPage final : public QWidget, public DemoControls {
  Q_OBJECT
 public:
  explicit SessionsInterimPage(AppModel& model, QWidget* parent = nullptr);

  // "live" or "usage".
  const std::string& tab() const { return tab_; }
  QWidget* body() const { return body_; }

  bool showDemoTab(std::string_view tab) override;

 private:
  void show(const std::string& tab);

  AppModel& model_;
  std::string tab_;
  QWidget* holder_ = nullptr;
  QWidget* body_ = nullptr;
};

}  // namespace lanternwick
