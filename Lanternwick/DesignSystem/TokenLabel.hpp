#pragma once

// A QLabel whose text is drawn in a design token, resolved again whenever the
// appearance changes, for the labels that need QLabel's own abilities (rich
// text with links, selection, word wrap). Plain text unless told otherwise.

#include <QLabel>

namespace lanternwick {

struct StudioToken;

class TokenLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit TokenLabel(const StudioToken& token, QWidget* parent = nullptr);

  void setToken(const StudioToken& token);
  const StudioToken& token() const { return *token_; }

 private:
  void applyToken();

  const StudioToken* token_;
};

}  // namespace lanternwick
