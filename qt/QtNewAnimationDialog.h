#pragma once

#include <QDialog>
#include <QString>

#include "qt/Export.h"

class QDialogButtonBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

namespace velmaris {
namespace qt {

// The modal dialog that asks for the name and the length (milliseconds, 0 to
// 150000) of a new animation. The name's validator only limits what can be
// typed; an empty name is still accepted.
class VELMARIS_QT_API QtNewAnimationDialog : public QDialog {
    Q_OBJECT

public:
    explicit QtNewAnimationDialog(QWidget* parent = nullptr);
    ~QtNewAnimationDialog() override;

    QString getAnimationName() const;
    int getAnimationLength() const;

private:
    QVBoxLayout* outerLayout;
    QHBoxLayout* nameLayout;
    QLabel* nameLabel;
    QLineEdit* nameEdit;
    QGroupBox* groupBox;
    QVBoxLayout* groupLayout;
    QHBoxLayout* lengthLayout;
    QLabel* lengthLabel;
    QSpinBox* lengthSpinBox;
    QDialogButtonBox* buttonBox;
};

} // namespace qt
} // namespace velmaris
