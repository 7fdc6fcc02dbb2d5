#pragma once

// The running Docker containers the servers area found, each with its ports,
// image, project folder and uptime, and a Stop button that asks the area to
// stop it. One stop at a time: while one runs every Stop is disabled and that
// container's shows a spinner. A failed stop stays in red under its
// container until a later stop of it succeeds.

#include "Lanternwick/DesignSystem/Hairline.hpp"
#include "Lanternwick/DesignSystem/KeyedList.hpp"
#include "Lanternwick/DesignSystem/StudioText.hpp"
#include "Lanternwick/DesignSystem/SymbolView.hpp"
#include "Lanternwick/Model/Servers/ContainerRows.hpp"
#include "Lanternwick/Model/Servers/ServersArea.hpp"

#include <QWidget>

#include <map>
#include <memory>

namespace lanternwick {

class CardSectionHeader;
class ContainerRow;
class StudioButton;
class StudioText;

class ContainersCard final : public QWidget {
  Q_OBJECT
 public:
  ContainersCard(ServersArea& area, std::vector<Container> containers, QWidget* parent = nullptr);
  ~ContainersCard() override;

  void setContainers(std::vector<Container> containers);
  const std::vector<Container>& containers() const { return containers_; }

  // Stops a container as its button does.
  void stop(const Container& container);

  const std::optional<std::string>& stopping() const { return stopping_; }
  const std::map<std::string, std::string>& errors() const { return errors_; }
  std::vector<ContainerRow*> rows() const;
  QString detail() const;

 private:
  void refreshRows();
  void presentRow(ContainerRow& row, std::size_t index);

  ServersArea& area_;
  std::vector<Container> containers_;
  std::optional<std::string> stopping_;
  std::map<std::string, std::string> errors_;
  std::vector<ContainerRowLook> looks_;  // one per container, in order
  QWidget* headerSlot_ = nullptr;
  // Rows are the containers' places in containers_, kept by container id.
  std::unique_ptr<KeyedList<std::size_t, std::string, ContainerRow>> rows_;
};

// One container's line.
class ContainerRow final : public QWidget {
  Q_OBJECT
 public:
  ContainerRow(ContainersCard& card, QWidget* parent = nullptr);

  // Redraws for the container, the card's stop in progress and its error.
  void present(const Container& container, const ContainerRowLook& look, const std::optional<std::string>& stopping,
               const std::optional<std::string>& error);

  const ContainerRowLook& look() const { return look_; }
  // None for a protected container.
  StudioButton* stopButton() const { return look_.isProtected ? nullptr : stop_; }
  bool showsSpinner() const;
  QString errorText() const;
  QStringList chipTexts() const;
  QString markSymbol() const;
  QString detailText() const;

 private:
  ContainersCard& card_;
  Container container_;
  ContainerRowLook look_;
  SymbolView* mark_ = nullptr;
  StudioText* name_ = nullptr;
  QWidget* chips_ = nullptr;
  StudioText* detail_ = nullptr;
  StudioText* error_ = nullptr;
  StudioButton* stop_ = nullptr;
  QWidget* spinner_ = nullptr;
};

}  // namespace lanternwick
