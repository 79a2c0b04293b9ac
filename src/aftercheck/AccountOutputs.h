#pragma once
// The metrics file and the MQTT broker as one output after a check: the account's figures
// taken from the outcome and the history, published with the settings of the moment.

#include <QStringList>

#include <mutex>

#include "CheckOutcome.h"
#include "OutputSettings.h"

class TAccountOutputs : public TCheckOutput {
public:
    explicit TAccountOutputs(TOutputSettings Settings);
    // The window's dialog changes them between checks, on another thread than Publish's.
    void SetSettings(const TOutputSettings& Settings);
    QString Name() const override;
    QString Publish(const TCheckOutcome& Outcome) override;

private:
    TOutputSettings Settings() const;

    mutable std::mutex Guard;
    TOutputSettings Settings_;
};
