/*
 * Lays a suite dialog out as its content above a translated close button on the right.
 */
#include "suite/SuiteWindow.h"

#include "suite/SuiteText.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace suite {

void LayOutWithCloseButton(QDialog& window, QWidget* content)
{
    // The button is parented to the window, so the window deletes it. As the default button it
    // answers Enter, and its reject closes the dialog as Esc does.
    auto* close = new QPushButton(LangText(u"关闭"_s), &window);
    close->setObjectName(u"btnClose"_s);
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, &window, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    // Building the layout on the window installs it, which Qt does only when the window has no
    // layout yet. Call this once per window.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(content);
    layout->addLayout(buttons);
}

} // namespace suite
