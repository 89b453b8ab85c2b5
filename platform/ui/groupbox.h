#pragma once

#include <QGroupBox>

// A framed group of controls under a caption.
class TGroupBox : public QGroupBox
{
public:
    explicit TGroupBox(const QString &caption = {}, QWidget *parent = nullptr) : QGroupBox(caption, parent) {}

    QString Caption() const { return title(); }
    void SetCaption(const QString &caption) { setTitle(caption); }
};
