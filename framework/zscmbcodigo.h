#pragma once

#include "platform/ui/codecombobox.h"

// The package's code combo box: shown texts with a parallel list of codes and an item index.
class TZsCmbCodigo : public TCodeComboBox
{
public:
    explicit TZsCmbCodigo(QWidget *parent = nullptr) : TCodeComboBox(parent) {}
};
