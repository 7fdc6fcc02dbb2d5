#pragma once

// Inline Markdown for messages the rule pack writes: emphasis, strong
// emphasis, code spans and links are drawn; block syntax ("# ", "- ", "> ")
// stays literal, and spaces and line breaks stay as written. Messages carry
// values from the user's configuration files, so every run of text is escaped
// and only http and https links become links; any other link shows its text.

#include <QLabel>
#include <QString>

namespace lanternwick {

// The text as Qt rich text. A text too long or nested too deeply to read
// comes back as itself, escaped, with no Markdown.
QString markdownText(const QString& text);

// The text as Qt rich text with only its `code` spans drawn as code: every
// other character, emphasis marks and brackets included, escaped and shown
// as written. For texts of our own that name a command.
QString codeSpansText(const QString& text);

// Shows the text's Markdown in the label: rich text, selectable, its links
// opened in the browser (and only http and https ones are links at all).
void showMarkdown(QLabel& label, const QString& text);

// Whether a link's address may be opened from a message: http or https.
bool isOpenableLink(const QString& address);

}  // namespace lanternwick
