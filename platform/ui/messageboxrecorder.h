#pragma once

#include "platform/ui/application.h"

#include <vector>

// Answers every message box of the application with Answer and keeps what was asked; the boxes
// shown before it was installed come back when it goes.
class TMessageBoxRecorder
{
public:
    explicit TMessageBoxRecorder(int answer = IDOK);
    ~TMessageBoxRecorder();
    TMessageBoxRecorder(const TMessageBoxRecorder &) = delete;
    TMessageBoxRecorder &operator=(const TMessageBoxRecorder &) = delete;

    const std::vector<TMessageBoxRequest> &Boxes() const { return m_boxes; }
    void Clear() { m_boxes.clear(); }

private:
    int m_answer;
    std::vector<TMessageBoxRequest> m_boxes;
    TMessageBoxHandler m_previous;
};
