// The portal's user page: any bytes, searched for one of the labels the check reads or for a
// label taken from the input itself.

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

#include "Cp1250.h"
#include "FuzzCheck.h"
#include "UnitThreadKavrilo.h"

namespace {

const std::array<QString, 5> Labels = {
    QStringLiteral("Korisničko ime:"), QStringLiteral("Tip korisnika:"),
    QStringLiteral("Primarna e-mail adresa:"), QStringLiteral("IP adresa:"),
    QStringLiteral("Početak veze")};

bool IsBlankOrControl(QChar C) {
    return C.unicode() <= 32;
}

} // namespace

// First byte: a label index, or any other value for "label up to the first LF, then the page".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    QByteArrayView Input(reinterpret_cast<const char*>(Data + 1), static_cast<qsizetype>(Size - 1));
    QString Label;
    if (Data[0] < Labels.size()) {
        Label = Labels[Data[0]];
    } else {
        const qsizetype Lf = Input.indexOf('\n');
        if (Lf < 0)
            return 0;
        Label = FromCp1250(Input.first(Lf));
        Input = Input.sliced(Lf + 1);
    }
    const QString Value = TThreadKavrilo::ExtractField(Input, Label);
    if (Value.isEmpty())
        return 0;
    FUZZ_CHECK(Input.indexOf(QByteArrayView(ToCp1250(Label))) >= 0);
    FUZZ_CHECK(!IsBlankOrControl(Value.front()) && !IsBlankOrControl(Value.back()));
    FUZZ_CHECK(!Value.contains(QLatin1Char('\r')) && !Value.contains(QLatin1Char('\n')));
    FUZZ_CHECK(!Value.contains(QStringLiteral("::")));
    FUZZ_CHECK(Value.size() < Input.size());
    return 0;
}
