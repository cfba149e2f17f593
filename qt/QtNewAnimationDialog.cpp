/*
 * Builds a small form whose widgets are children of the dialog, so Qt frees them with it; the
 * getters read the widgets directly and must be called while the dialog still exists.
 */
#include "qt/QtNewAnimationDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velmaris {
namespace qt {

QtNewAnimationDialog::QtNewAnimationDialog(QWidget* parent) : QDialog(parent)
{
    resize(242, 211);

    outerLayout = new QVBoxLayout(this);
    outerLayout->setSpacing(6);
    outerLayout->setContentsMargins(11, 11, 11, 11);

    // Created without a parent; addLayout below hands it over to the outer layout.
    nameLayout = new QHBoxLayout();
    nameLayout->setSpacing(6);
    nameLabel = new QLabel(tr("Animation Name:"), this);
    nameEdit = new QLineEdit(this);
    // A full match needs a letter or underscore and then at least one more character: "a1" matches
    // and "1a" cannot be typed, while a lone "a" is a partial match that the field lets stand.
    nameEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression("[_a-zA-Z][_a-zA-Z0-9]+"), nameEdit));
    nameLayout->addWidget(nameLabel);
    nameLayout->addWidget(nameEdit);
    outerLayout->addLayout(nameLayout);

    groupBox = new QGroupBox(this);
    groupLayout = new QVBoxLayout(groupBox);
    groupLayout->setSpacing(6);
    groupLayout->setContentsMargins(11, 11, 11, 11);
    lengthLayout = new QHBoxLayout();
    lengthLayout->setSpacing(6);
    lengthLabel = new QLabel(tr("Animation Length(ms):"), groupBox);
    lengthSpinBox = new QSpinBox(groupBox);
    // The range comes first: a new spin box ends at 99 and would cut the 10000 set next down to
    // that.
    lengthSpinBox->setRange(0, 150000);
    lengthSpinBox->setValue(10000);
    lengthLayout->addWidget(lengthLabel);
    lengthLayout->addWidget(lengthSpinBox);
    groupLayout->addLayout(lengthLayout);
    outerLayout->addWidget(groupBox);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttonBox, SIGNAL(accepted()), this, SLOT(accept()));
    connect(buttonBox, SIGNAL(rejected()), this, SLOT(reject()));
    outerLayout->addWidget(buttonBox);
}

QtNewAnimationDialog::~QtNewAnimationDialog() = default;

QString QtNewAnimationDialog::getAnimationName() const
{
    return nameEdit->text();
}

int QtNewAnimationDialog::getAnimationLength() const
{
    return lengthSpinBox->value();
}

} // namespace qt
} // namespace velmaris
