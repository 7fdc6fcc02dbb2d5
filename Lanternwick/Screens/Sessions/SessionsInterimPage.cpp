/*
 * Puts a page title over one holder and swaps the view inside it, so that a change of tab replaces
 * the view and leaves the page around it as it is.
 */
#include "Lanternwick/Screens/Sessions/SessionsInterimPage.hpp"

#include "Lanternwick/DesignSystem/StudioPage.hpp"
#include "Lanternwick/Model/AppModel.hpp"
#include "Lanternwick/Screens/Sessions/LiveSessionsList.hpp"
#include "Lanternwick/Screens/Sessions/UsageView.hpp"

#include <QVBoxLayout>

namespace lanternwick {

SessionsInterimPage::SessionsInterimPage(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QString::fromUtf8(toText(Section::sessions)));
  holder_ = new QWidget;
  auto* holderLayout = new QVBoxLayout(holder_);
  holderLayout->setContentsMargins(0, 0, 0, 0);
  const std::string_view title = sectionTitle(Section::sessions);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new StudioPage(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), QString(), holder_));
  show("live");
}

bool SessionsInterimPage::showDemoTab(std::string_view tab) {
  // An unknown name is turned down before show, which would take it for the live list.
  if (tab != "usage" && tab != "live") return false;
  show(std::string(tab));
  return true;
}

void SessionsInterimPage::show(const std::string& tab) {
  // The body test lets a call through while there is no view yet; after that, asking for the
  // current tab keeps its view and state.
  if (tab == tab_ && body_) return;
  delete body_;
  tab_ = tab;
  if (tab == "usage") {
    body_ = new UsageView(model_);
  } else {
    body_ = new LiveSessionsList(model_);
  }
  holder_->layout()->addWidget(body_);
}

}  // namespace lanternwick
