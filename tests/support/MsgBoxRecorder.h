// Answers message boxes in tests: while a MsgBoxRecorder lives, every vb::MsgBox is shown
// for real, recorded as the user would have seen it, and answered with the next queued VB
// result, or with the box's default button (Enter) when the queue is empty.
#pragma once

#include "ui/MsgBox.h"

#include <QPushButton>
#include <QMessageBox>
#include <deque>
#include <vector>

namespace testing_support {

// One box as it was shown.
struct ShownBox
{
    vb::MsgBoxCall call;
    QString windowTitle;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool visible = false;
    int defaultResult = 0;
    QStringList buttons; // the captions, sorted
};

class MsgBoxRecorder
{
public:
    MsgBoxRecorder()
    {
        m_previous = vb::SetMsgBoxResponder([this](QMessageBox& box, const vb::MsgBoxCall& call) { return Answer(box, call); });
    }
    ~MsgBoxRecorder() { vb::SetMsgBoxResponder(std::move(m_previous)); }
    MsgBoxRecorder(const MsgBoxRecorder&) = delete;
    MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

    // Queues the answer of the next unanswered box.
    void Queue(int vbResult) { m_answers.push_back(vbResult); }

    const std::vector<ShownBox>& boxes() const { return m_boxes; }

private:
    int Answer(QMessageBox& box, const vb::MsgBoxCall& call)
    {
        ShownBox shown{call,       box.windowTitle(), box.text(),
                       box.icon(), box.isVisible(),   vb::MsgBoxResult(box.standardButton(box.defaultButton())), {}};
        for (const QAbstractButton* button : box.buttons())
            shown.buttons << button->text();
        shown.buttons.sort();
        m_boxes.push_back(shown);
        if (m_answers.empty())
            return shown.defaultResult;
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    vb::MsgBoxResponder m_previous;
    std::deque<int> m_answers;
    std::vector<ShownBox> m_boxes;
};

} // namespace testing_support
