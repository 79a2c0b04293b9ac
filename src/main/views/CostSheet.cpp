/*
 * Draws the cost calculation on an image of a ruled, hole-punched 280×320 sheet.
 * DrawCalculationSheet chooses what the sheet says and can record each drawn text with its line
 * and position into a list. The choice is the caller's message, an error, a note that the month
 * has no check, a missing block size, an unknown tariff, or the bill composed from the cost.
 * DrawCalculation draws without that list and makes the fuchsia inside the holes transparent.
 */
#include "Views.h"

#include "Canvas.h"
#include "FigureTexts.h"

namespace Views {

namespace {
constexpr int CalcTopY = 48;
constexpr int CalcLineHeight = 16;
constexpr int SheetWidth = 280;
constexpr int SheetHeight = 320;
constexpr int LeftX = 20;
constexpr int RightX = SheetWidth - 5;

int LineY(int Line) {
    return CalcTopY + Line * CalcLineHeight;
}

class TSheet {
public:
    explicit TSheet(std::vector<TSheetText>* Texts)
        : Canvas({SheetWidth, SheetHeight}), Log(Texts) {
        DrawBlank();
    }

    // Lays Text out word by word from Line on; returns the line after the last one drawn.
    int DrawWrappedText(const QString& Text, int Line, bool RightAligned) {
        const auto Width = [this](const QString& S) { return Canvas.TextWidth(S); };
        // Text wraps within the 255 pixels between LeftX and RightX; right-aligned pieces end at x
        // 275.
        for (const QString& Out : WrapText(Text, RightX - LeftX, Width)) {
            const int X = RightAligned ? RightX - Canvas.TextWidth(Out) : LeftX;
            Canvas.TextOut(X, LineY(Line), Out);
            if (Log != nullptr)
                Log->push_back({Line, RightAligned, X, Out});
            ++Line;
        }
        return Line;
    }

    void DrawBill(const TBill& Bill) {
        // The + 1 leaves an empty line between the explanation and "Dakle:".
        int N = DrawWrappedText(Bill.Explanation, 0, false) + 1;
        N = DrawWrappedText(QStringLiteral("Dakle:"), N, false);
        for (const TBillRow& Row : Bill.Rows) {
            // Rows advance by the amount alone; a two-line label runs into the next row.
            DrawWrappedText(Row.Label, N, false);
            N = DrawWrappedText(KunaText(Row.Amount), N, true);
        }
        const QString SumText = KunaText(Bill.Sum);
        const int RuleY = LineY(N) + CalcLineHeight / 2;
        Canvas.MoveTo(RightX - Canvas.TextWidth(QStringLiteral("= ") + SumText), RuleY);
        Canvas.LineTo(RightX, RuleY);
        DrawWrappedText(SumText, N + 1, true);
    }

    TCanvas Canvas;

private:
    void DrawBlank() {
        Canvas.SetTransparentColor(Palette::Fuchsia);
        Canvas.SetBrush(Palette::White);
        Canvas.SetPen(Palette::Black, 1);
        Canvas.Rectangle(0, 0, SheetWidth, SheetHeight);
        Canvas.SetPen(Palette::Silver);
        for (int N = 0; LineY(N) < SheetHeight; ++N) {
            Canvas.MoveTo(LeftX, LineY(N));
            Canvas.LineTo(RightX, LineY(N));
        }
        // The punched holes: their insides take the transparent colour.
        Canvas.SetPen(Palette::Black);
        Canvas.SetBrush(Palette::Fuchsia);
        // D is 48/9 = 5 in integers. The holes are 10 wide between y 5 and 15, centred every 15
        // pixels; K runs to 18, whose right side at 275 is still below 280.
        const int D = CalcTopY / 9;
        for (int K = 1; 3 * D * K + D < SheetWidth; ++K)
            Canvas.Ellipse(3 * D * K - D, D, 3 * D * K + D, 3 * D);
        Canvas.SetPen(Palette::Navy, 2);
        Canvas.SetBrush(Palette::White, TBrushStyle::Clear);
        Canvas.SetFont(QStringLiteral("Comic Sans MS"), 10, true, true, Palette::Navy);
    }

    std::vector<TSheetText>* Log;
};

const QString ErrorSentence =
    QStringLiteral("Nažalost, nije moguće izračunati konačni iznos jer je došlo do greške prilikom "
                   "preuzimanja podataka.");
const QString UnknownTariffSentence = QStringLiteral(
    "Odabrana brzina ili paket ne odgovaraju predefiniranim. Molim odabrati neku od ponuđenih.");
const QString MissingBlockSentence = QStringLiteral(
    "Za odabrani paket nije zadana veličina dodatnog paketa. Molim provjeriti datoteku s "
    "tarifama.");
} // namespace

QImage DrawCalculationSheet(const TThreadResult& Result, const TIniPackage& Package,
                            const TIniBandwidth& Bandwidth, const QString& Message,
                            std::vector<TSheetText>* Texts, const QLocale& Locale,
                            const Figures::TMonthFigures* Month) {
    TSheet Sheet(Texts);
    // The month so far is the record's; at the month's turn it has none yet, whatever the
    // result on screen says of the month before.
    const bool FromRecord = Month != nullptr && RecordCovers(*Month, Result);
    // Whether the check failed comes from the record when it covers the result, and from the
    // result's error text otherwise.
    const bool Failed = FromRecord ? !Month->LastCheckSuccess : !Result.ErrorText.isEmpty();
    // Precedence: a message first, then a failure, then a month with no traffic, then a bill when
    // both tariffs are valid.
    if (!Message.isEmpty()) {
        Sheet.DrawWrappedText(Message, 0, false);
    } else if (Failed) {
        Sheet.DrawWrappedText(ErrorSentence, 0, false);
    } else if (FromRecord && !Month->Traffic) {
        Sheet.DrawWrappedText(Figures::NoMonthCheckText(*Month, Locale), 0, false);
    } else if (Package.Valid && Bandwidth.Valid) {
        const TCostCalculation Cost =
            CalculateCost(FromRecord ? AsChecked(*Month) : Result, Package);
        if (Cost.MissingBlockSize)
            Sheet.DrawWrappedText(MissingBlockSentence, 0, false);
        else
            Sheet.DrawBill(ComposeBill(Cost, Package, Bandwidth, Locale));
    } else {
        Sheet.DrawWrappedText(UnknownTariffSentence, 0, false);
    }
    return Sheet.Canvas.Bitmap();
}

QImage DrawCalculation(const TThreadResult& Result, const TIniPackage& Package,
                       const TIniBandwidth& Bandwidth, const QString& Message,
                       const Figures::TMonthFigures* Month) {
    // Called with no text list and the program's locale; the fuchsia of the punched holes is keyed
    // out so they show through.
    return KeyedTransparent(
        DrawCalculationSheet(Result, Package, Bandwidth, Message, nullptr, KavriloLocale(), Month),
        Palette::Fuchsia);
}

} // namespace Views
