#pragma once

#include "platform/ui/uievents.h"

#include <QComboBox>
#include <QStringList>

// A drop-down list of shown texts, each with a code beside it (the two lists stay parallel).
// OnClick runs when the user chooses an item.
class TCodeComboBox : public QComboBox
{
public:
    explicit TCodeComboBox(QWidget *parent = nullptr);

    void ClearItems() { clear(); }
    void AddItem(const QString &code, const QString &text);
    QStringList Codes() const;
    QStringList Texts() const;
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    QString SelectedCode() const; // "" without a selection

    TNotifyEvent OnClick;
};
