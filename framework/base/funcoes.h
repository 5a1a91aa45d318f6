// Helper functions shared by the gadget and the calculation engine: rounding,
// padding and the comparison of codes.
#pragma once

#include <QString>
#include <QStringView>

namespace margivo {

// Rounds VFNumero to VFCasasDecimais decimals through its decimal text: the
// value is first written with 18 significant digits (ties to even), then cut
// after the last decimal kept, rounding a cut-off 5 or more away from zero.
// So 2.5 -> 3, -2.5 -> -3, 0.125 -> 0.13, and 2.675 -> 2.67 (its double lies
// below the tie). A count of 0 or less rounds to a whole number.
double FRound(int VFCasasDecimais, double VFNumero);

// A code as the database compares it - texts compare as if padded with
// blanks - without its trailing blanks: "01  " and "01" are one branch.
QStringView semBrancosFinais(QStringView texto);
QString semBrancosFinais(const QString& texto);

// VFTamanho blanks; empty for 0 or less.
QString Space(int VFTamanho);

// Right-aligns VFString in VFTamanho characters: a longer text keeps its last
// VFTamanho characters, a shorter one gets blanks in front. VFTamanho of 0 or
// less returns the text unchanged.
QString PadL(const QString& VFString, int VFTamanho);

// Trims VFString, keeps its last VFTamanho characters and pads it with zeros
// on the left: ("7", 2) -> "07", (" 123 ", 5) -> "00123", ("12345", 3) -> "345".
QString StrZero(const QString& VFString, int VFTamanho);

}  // namespace margivo
