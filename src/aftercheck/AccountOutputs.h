#pragma once
// The metrics file and the MQTT broker as one output after a check: the account's figures
// taken from the outcome and the history, published with the settings of the moment.

#include <QStringList>

#include <mutex>
#include <vector>

#include "CheckOutcome.h"
#include "OutputSettings.h"

class TAccountOutputs : public TCheckOutput {
public:
    explicit TAccountOutputs(TOutputSettings Settings);
    // The window's dialog changes them between checks, on another thread than Publish's.
    void SetSettings(const TOutputSettings& Settings);
    // Every account the program knows with its tariff: the metrics file holds each one's
    // series, composed from the history (the checked one's from the outcome).
    struct TMember {
        QString Account;
        Figures::TTariffChoice Tariff;
    };
    void SetHousehold(std::vector<TMember> Members);
    QString Name() const override;
    QString Publish(const TCheckOutcome& Outcome) override;

private:
    TOutputSettings Settings() const;
    std::vector<Figures::TMonthFigures> HouseholdFigures(const TCheckOutcome& Outcome) const;

    mutable std::mutex Guard;
    TOutputSettings Settings_;
    std::vector<TMember> Members;
};
