/*
 * Gives the settings key path and file name, runs every change to the file as a locked read,
 * change and save, and maps a section and an ident onto a subkey and a value. The integer helpers
 * accept numbers stored as text as well as DWORDs, and the integer writer keeps whichever type is
 * already stored. Booleans are written as the texts "1" and "0" and read back through the text
 * branch of ReadIniInteger.
 */
#include "SettingsStore.h"

#include "AppInfo.h"
#include "FileLock.h"
#include "IntText.h"

namespace {

const QString Vendor = QStringLiteral("Dravik");

QString SubKey(const QString& Section) {
    // An empty section means the settings key itself; any other section is a subkey below it.
    return Section.isEmpty() ? SettingsKeyPath() : SettingsKeyPath() + QLatin1Char('\\') + Section;
}

} // namespace

QString SettingsKeyPath() {
    return QStringLiteral("Software\\") + Vendor + QLatin1Char('\\') + ApplicationTitle;
}

QString SettingsFileName() {
    return RegistryFileName(Vendor, ApplicationTitle);
}

QString ChangeSettings(const std::function<void(TRegistryFile&)>& Change) {
    const QString FileName = SettingsFileName();
    // The lock waits until 20 s from now; its other two options are left at their defaults.
    const TFileLock Lock(FileName + QStringLiteral(".lock"),
                         {std::chrono::steady_clock::now() + SettingsLockWait, {}, {}});
    // Busy means the deadline passed while another holder had the lock. Any other failure to hold
    // the lock is reported with the lock's own error text.
    if (Lock.State() == TFileLock::TState::Busy)
        return QStringLiteral("Cannot save the settings file '%1': another process has held its "
                              "lock for over %2 s.")
            .arg(FileName)
            .arg(SettingsLockWait.count());
    if (!Lock.Held())
        return QStringLiteral("Cannot lock the settings file '%1': %2").arg(FileName, Lock.Error());
    try {
        TRegistryFile Reg(FileName);
        // This snapshot lets an unchanged document skip Save, so the file on disk is left
        // untouched.
        const TRegDocument Before = Reg.Document();
        Change(Reg);
        if (Reg.Document() == Before)
            return {};
        // Save gives an empty text or the reason it failed. The lock is released only when this
        // scope ends, after the save is done.
        return Reg.Save();
    } catch (const TRegistryError& Error) {
        return Error.Text;
    }
}

QString ReadIniString(const TRegistryFile& Reg, const QString& Section, const QString& Ident,
                      const QString& Default) {
    if (!Reg.ValueExists(SubKey(Section), Ident))
        return Default;
    return Reg.ReadString(SubKey(Section), Ident);
}

std::int32_t ReadIniInteger(const TRegistryFile& Reg, const QString& Section, const QString& Ident,
                            std::int32_t Default) {
    const auto Value = Reg.Value(SubKey(Section), Ident);
    if (!Value)
        return Default;
    // A value stored as text, such as "42", reads as 42. Text that is not a number falls back to
    // Default through TextToIntDef.
    if (Value->Type == RegType::Sz)
        return TextToIntDef(RegDataText(Value->Data).value_or(QString()), Default);
    return Reg.ReadInteger(SubKey(Section), Ident);
}

bool ReadIniBool(const TRegistryFile& Reg, const QString& Section, const QString& Ident,
                 bool Default) {
    // Any nonzero number is true, so a stored "2" reads as on.
    return ReadIniInteger(Reg, Section, Ident, Default ? 1 : 0) != 0;
}

void WriteIniString(TRegistryFile& Reg, const QString& Section, const QString& Ident,
                    const QString& Text) {
    Reg.WriteString(SubKey(Section), Ident, Text);
}

void WriteIniInteger(TRegistryFile& Reg, const QString& Section, const QString& Ident,
                     std::int32_t Number) {
    // Keeps a value that is already REG_SZ as decimal text, so the stored type never changes under
    // a rewrite.
    const auto Old = Reg.Value(SubKey(Section), Ident);
    if (Old && Old->Type == RegType::Sz)
        Reg.WriteString(SubKey(Section), Ident, QString::number(Number));
    else
        Reg.WriteInteger(SubKey(Section), Ident, Number);
}

void WriteIniBool(TRegistryFile& Reg, const QString& Section, const QString& Ident, bool Flag) {
    WriteIniString(Reg, Section, Ident, Flag ? QStringLiteral("1") : QStringLiteral("0"));
}
