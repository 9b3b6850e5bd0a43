#pragma once
// The prompter the program uses: a modal QMessageBox with the caption, text
// and icon asked for.

#include "documents/Prompt.h"

class MessageBoxPrompter : public Prompter {
public:
    PromptAnswer Ask(const QString& text, const QString& caption, PromptIcon icon, PromptButtons buttons) override;
};
