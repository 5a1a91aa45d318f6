// TConfig: where the settings file is, which keys are read and written and in
// what order, the defaults of a start, and saves that keep the rest of the
// shared file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "framework/base/inifile.h"
#include "framework/sessao/config.h"
#include "framework/sessao/leituraconfig.h"
#include "tests/support/testenv.h"

namespace margivo {
namespace {

using test::ScopedEnv;
using test::TestConfigHome;

// A setting of TConfig by its key name and the value every_key.ini gives it.
struct Property {
  // Only labels a failing comparison through SCOPED_TRACE; the lookup itself goes through member,
  // so a wrong key name here cannot hide a wrong mapping.
  const char* key;
  // A pointer to data member lets one table drive every check as config.*p.member, for any QString
  // setting of TConfig.
  QString TConfig::*member;
  const char* value;
};

#ifdef _WIN32
// On Windows the file has the one place the ERP's settings tool writes it.
TEST(CaminhoArquivoConfig, FixedPlaceOnWindows) {
  // An XDG_CONFIG_HOME pointing somewhere else must not move the file on Windows.
  const ScopedEnv xdg("XDG_CONFIG_HOME", "C:\\outro");
  EXPECT_EQ(CaminhoArquivoConfig(), "C:\\TempKZW\\ConfigGadGet.Ini");
  EXPECT_EQ(TConfig("Trovesk").arquivo(), "C:\\TempKZW\\ConfigGadGet.Ini");
}
#else
// The path is XDG_CONFIG_HOME plus the fixed subpath when that variable is absolute and non-empty,
// otherwise HOME's .config plus the same subpath.
TEST(CaminhoArquivoConfig, FollowsXdgConfigHome) {
  struct Case {
    const char* name;
    // A null QByteArray means the variable is unset, while "" sets it to empty; both cases must
    // land on the HOME fallback.
    QByteArray xdg;  // null: unset
    QString expected;
  };
  // A trailing slash is not doubled: "/srv/cfg/" gives "/srv/cfg/TempKZW/ConfigGadGet.Ini", the
  // same as "/srv/cfg". The relative "cfg" falls back to HOME like an unset variable.
  const Case cases[] = {
      {"set", "/srv/cfg", "/srv/cfg/TempKZW/ConfigGadGet.Ini"},
      {"set with trailing slash", "/srv/cfg/", "/srv/cfg/TempKZW/ConfigGadGet.Ini"},
      {"unset", QByteArray(), "/home/ana/.config/TempKZW/ConfigGadGet.Ini"},
      {"empty", "", "/home/ana/.config/TempKZW/ConfigGadGet.Ini"},
      {"relative, so ignored", "cfg", "/home/ana/.config/TempKZW/ConfigGadGet.Ini"},
  };
  // HOME is fixed outside the loop, so every fallback case has a known expected path.
  const ScopedEnv home("HOME", "/home/ana");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(CaminhoArquivoConfig(), c.expected);
    // A TConfig given only a section must resolve to the same path as the free function.
    EXPECT_EQ(TConfig("Trovesk").arquivo(), c.expected);
  }
}
#endif

// Each test's TConfig("...") finds the file at home_.iniPath() (checked at the first test's
// arquivo() call), so writeIni/readIni on home_ act on the very file the code under test uses.
class TConfigTest : public ::testing::Test {
 protected:
  TestConfigHome home_;
};

TEST_F(TConfigTest, FirstStartAddsTheGadgetSectionWithItsDefaults) {
  home_.writeIniFromData("ini/no_gadget_section.ini");
  TConfig config("Trovesk");
  EXPECT_EQ(config.arquivo(), home_.iniPath());
  // CaminhoBanco comes from the database section, which this file does have.
  config.CarregarIni();
  EXPECT_EQ(config.CaminhoBanco, "/var/lib/erp/ERP.FDB");
  // With this code the defaults include Empresa=00, as the expected bytes show.
  config.InstanciaVariaveis("VQM");
  config.SalvarIni();
  // The new section is appended after the existing one, in the save's fixed key order. PosX, PosY,
  // Modo and GadGet are written even though empty.
  EXPECT_BYTES(
      "[Configuracoes]\n"
      "LocRem=L\n"
      "Servidor=\n"
      "Protocolo=0\n"
      "CaminhoBanco=/var/lib/erp/ERP.FDB\n"
      "Usuario=SYSDBA\n"
      "Senha=masterkey\n"
      "Filial=01\n"
      "[Trovesk]\n"
      "SempreVisivel=0\n"
      "Transparencia=100\n"
      "Empresa=00\n"
      "AtualizaDados=1\n"
      "PosX=\n"
      "PosY=\n"
      "IniWindows=1\n"
      "MostraPedidos=0\n"
      "PedidosImportados=0\n"
      "Modo=\n"
      "GadGet=\n",
      home_.readIni());
}

// The whole start-up cycle on a file shared with the settings tool and other
// gadgets: a blank MostraPedidos gets its default, a Periodo that is empty in
// memory keeps its line, and every other byte stays as it was.
TEST_F(TConfigTest, SaveKeepsTheSharedFile) {
  home_.writeIniFromData("ini/shared_file_crlf.ini");
  TConfig config("Trovesk");
  config.CarregarIni();
  // The file holds "sempreVisivel = 1" under [TROVESK]: section and key match regardless of case,
  // and the blanks around '=' are dropped from the value.
  EXPECT_EQ(config.SempreVisivel, "1");
  // MostraPedidos is blank in the file; InstanciaVariaveis turns it into "0", which the save
  // writes in place on the same line.
  EXPECT_EQ(config.MostraPedidos, "");
  EXPECT_EQ(config.Periodo, "2");
  EXPECT_EQ(config.PosX, "-200");
  // Periodo and DataInicial are not among the keys written when empty, so clearing them in memory
  // leaves their old lines ("Periodo=2", "DataInicial=01/03/2024") in the file.
  config.Periodo.clear();
  config.DataInicial.clear();
  config.InstanciaVariaveis("VQM");
  // Changed keys are rewritten on their own lines, and missing ones are appended to the end of the
  // section, before its blank line, with CRLF kept. The other sections, the comments and the
  // untouched "sempreVisivel = 1" line stay byte for byte, including [OutroGadget]'s blank
  // MostraPedidos.
  config.SalvarIni();
  EXPECT_BYTES(
      "; ConfigGadGet.Ini, written by the settings tool\r\n"
      "[Configuracoes]\r\n"
      "LocRem=R\r\n"
      "Servidor=srvloja\r\n"
      "Protocolo=0\r\n"
      "CaminhoBanco=D:\\ERP\\DADOS.GDB\r\n"
      "Usuario=SYSDBA\r\n"
      "Senha=masterkey\r\n"
      "Filial=01\r\n"
      "\r\n"
      "[OutroGadget]\r\n"
      "PosX=10\r\n"
      "Periodo=3\r\n"
      "MostraPedidos=\r\n"
      "\r\n"
      "[TROVESK]\r\n"
      "sempreVisivel = 1\r\n"
      "PosX=-200\r\n"
      "PosY=40\r\n"
      "Periodo=2\r\n"
      "MostraPedidos=0\r\n"
      "CorFundo=  azul ; not ours\r\n"
      "DataInicial=01/03/2024\r\n"
      "Transparencia=100\r\n"
      "Empresa=00\r\n"
      "AtualizaDados=1\r\n"
      "IniWindows=1\r\n"
      "PedidosImportados=0\r\n"
      "Modo=\r\n"
      "GadGet=\r\n"
      "\r\n"
      "; sales targets of the store\r\n"
      "[Vendas]\r\n"
      "Meta=1000\r\n",
      home_.readIni());

  // A fresh load proves the file, not the first object's memory, holds the default and the kept
  // lines.
  TConfig again("Trovesk");
  again.CarregarIni();
  EXPECT_EQ(again.MostraPedidos, "0");
  EXPECT_EQ(again.Periodo, "2");
  EXPECT_EQ(again.DataInicial, "01/03/2024");
}

// every_key.ini gives each key a different value, so two members read from swapped keys would
// fail.
TEST_F(TConfigTest, CarregarIniReadsEveryKeyOfBothSections) {
  home_.writeIniFromData("ini/every_key.ini");
  // The first seven entries are the database section's keys; the second half of the test relies on
  // that position.
  const Property loaded[] = {
      {"LocRem", &TConfig::LocRem, "R"},
      {"Servidor", &TConfig::Servidor, "srv"},
      {"Protocolo", &TConfig::Protocolo, "2"},
      {"CaminhoBanco", &TConfig::CaminhoBanco, "/db/erp.fdb"},
      {"Usuario", &TConfig::Usuario, "ana"},
      {"Senha", &TConfig::Senha, "s3nha"},
      {"Filial", &TConfig::Filial, "07"},
      {"SempreVisivel", &TConfig::SempreVisivel, "1"},
      {"Transparencia", &TConfig::Transparencia, "60"},
      {"Empresa", &TConfig::Empresa, "03"},
      {"AtualizaDados", &TConfig::AtualizaDados, "5"},
      {"PosX", &TConfig::PosX, "-10"},
      {"PosY", &TConfig::PosY, "20"},
      {"TipoDeLucro", &TConfig::TipoDeLucro, "TL"},
      {"Listar", &TConfig::Listar, "LI"},
      {"Faturados", &TConfig::Faturados, "FA"},
      {"Margem", &TConfig::Margem, "MA"},
      {"Meta", &TConfig::Meta, "ME"},
      {"HoraIniExp", &TConfig::HoraIniExp, "08:00"},
      {"HoraFimExp", &TConfig::HoraFimExp, "18:00"},
      {"Devolucoes", &TConfig::Devolucoes, "DE"},
      {"Trocas", &TConfig::Trocas, "TR"},
      {"Pedidos", &TConfig::Pedidos, "PE"},
      {"TiposPedido", &TConfig::TiposPedido, "TP"},
      {"Modo", &TConfig::Modo, "MO"},
      {"FiltroData", &TConfig::FiltroData, "FD"},
      {"TipoVenda", &TConfig::TipoVenda, "TV"},
      {"DataInicial", &TConfig::DataInicial, "01/01/2024"},
      {"DataFinal", &TConfig::DataFinal, "31/12/2024"},
      {"Periodo", &TConfig::Periodo, "3"},
      {"MostraPedidos", &TConfig::MostraPedidos, "2"},
      {"PedidosImportados", &TConfig::PedidosImportados, "1"},
  };
  TConfig config("Trovesk");
  // Neither read nor written by this program: what memory holds stays.
  config.HoraIni = "keep";
  config.Dia = "keep";
  config.CarregarIni();
  for (const Property& p : loaded) {
    SCOPED_TRACE(p.key);
    EXPECT_EQ(config.*p.member, p.value);
  }
  EXPECT_EQ(config.HoraIni, "keep");
  // HoraFim is not loaded either and keeps the empty value of a new object.
  EXPECT_EQ(config.HoraFim, "");
  EXPECT_EQ(config.Dia, "keep");
  EXPECT_EQ(config.Contas, "");  // ContasCaixa belongs to another gadget kind

  // A file without the gadget's keys clears every one of them.
  home_.writeIniFromData("ini/no_gadget_section.ini");
  // Usuario comes from this file's database section; every gadget key read before is now absent
  // and loaded as empty.
  config.CarregarIni();
  EXPECT_EQ(config.Usuario, "SYSDBA");
  for (const Property& p : loaded) {
    // The pointer difference is the entry's index; the seven database keys are skipped because
    // this file sets at least Usuario.
    if ((&p - loaded) < 7) continue;
    SCOPED_TRACE(p.key);
    EXPECT_EQ(config.*p.member, "");
  }
}

TEST_F(TConfigTest, WithoutSectionOnlyTheDatabaseSectionIsRead) {
  home_.writeIniFromData("ini/every_key.ini");
  // Without a section the gadget keys are neither read nor writable.
  TConfig config;
  config.CarregarIni();
  EXPECT_EQ(config.Usuario, "ana");
  EXPECT_EQ(config.Filial, "07");
  // Both keys exist in every_key.ini, yet stay empty because no gadget section was named.
  EXPECT_EQ(config.Empresa, "");
  EXPECT_EQ(config.Transparencia, "");

  // And it has nowhere to save: nothing is written.
  const QByteArray before = home_.readIni();
  config.Empresa = "01";
  // The save fails before writing anything: the exception names the file and the reason, and the
  // bytes are compared afterwards.
  try {
    config.SalvarIni();
    FAIL() << "expected IniFileError";
  } catch (const IniFileError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write settings file " + home_.iniPath().toStdString() +
                                         ": no gadget section to write the settings into");
  }
  EXPECT_BYTES(before, home_.readIni());
}

// Each member gets its position in this list as its value (SempreVisivel=1 …
// PedidosImportados=30), so the saved lines reveal the write order and which members are skipped.
// For example, TipoVenda is 4th here but comes out near the end as "TipoVenda=4".
TEST_F(TConfigTest, SalvarIniWritesItsKeysInOrder) {
  home_.writeIni("[Configuracoes]\nUsuario=SYSDBA\n");
  TConfig config("Trovesk");
  int n = 0;
  for (QString TConfig::*member :
       {&TConfig::SempreVisivel, &TConfig::Transparencia, &TConfig::Empresa,
        &TConfig::TipoVenda,     &TConfig::Periodo,       &TConfig::AtualizaDados,
        &TConfig::PosX,          &TConfig::PosY,          &TConfig::IniWindows,
        &TConfig::DataInicial,   &TConfig::DataFinal,     &TConfig::TipoDeLucro,
        &TConfig::Listar,        &TConfig::Faturados,     &TConfig::Contas,
        &TConfig::Margem,        &TConfig::HoraIni,       &TConfig::HoraFim,
        &TConfig::Dia,           &TConfig::Modo,          &TConfig::FiltroData,
        &TConfig::Meta,          &TConfig::Devolucoes,    &TConfig::Trocas,
        &TConfig::Pedidos,       &TConfig::TiposPedido,   &TConfig::HoraIniExp,
        &TConfig::HoraFimExp,    &TConfig::MostraPedidos, &TConfig::PedidosImportados}) {
    config.*member = QString::number(++n);
  }
  // The file only has the database section, so the whole gadget section is appended after it.
  config.SalvarIni();
  // HoraIni (17), HoraFim (18) and Dia (19) are never written; Contas goes
  // out as ContasCaixa.
  EXPECT_BYTES(
      "[Configuracoes]\nUsuario=SYSDBA\n"
      "[Trovesk]\n"
      "SempreVisivel=1\nTransparencia=2\nEmpresa=3\nAtualizaDados=6\nPosX=7\nPosY=8\n"
      "IniWindows=9\n"
      "TipoDeLucro=12\nListar=13\nFaturados=14\nContasCaixa=15\nMargem=16\nMeta=22\n"
      "HoraIniExp=27\nHoraFimExp=28\nDevolucoes=23\nTrocas=24\nPedidos=25\nTiposPedido=26\n"
      "TipoVenda=4\nFiltroData=21\nDataInicial=10\nDataFinal=11\nPeriodo=5\nMostraPedidos=29\n"
      "PedidosImportados=30\n"
      "Modo=20\nGadGet=\n",
      home_.readIni());
}

// Keys this program owns are written even when empty; the others keep their
// old line when empty in memory. An Empresa saved empty is "00" again at the
// next start.
TEST_F(TConfigTest, EmptyValuesAtASave) {
  home_.writeIni(
      "[Trovesk]\nEmpresa=01\nPosX=5\nModo=X\nPeriodo=2\nTipoVenda=9\nMostraPedidos=1\n"
      "GadGet=Outro\n");
  TConfig config("Trovesk");
  // Memory is all empty, since CarregarIni was never called. Empresa, PosX, Modo and GadGet are
  // overwritten empty; Periodo, TipoVenda and MostraPedidos keep "2", "9" and "1". The missing
  // keys that are written when empty are appended empty.
  config.SalvarIni();
  EXPECT_BYTES(
      "[Trovesk]\nEmpresa=\nPosX=\nModo=\nPeriodo=2\nTipoVenda=9\nMostraPedidos=1\nGadGet=\n"
      "SempreVisivel=\nTransparencia=\nAtualizaDados=\nPosY=\nIniWindows=\n",
      home_.readIni());

  TConfig next("Trovesk");
  next.CarregarIni();
  // An empty Empresa loads as empty, and only InstanciaVariaveis restores "00".
  EXPECT_EQ(next.Empresa, "");
  next.InstanciaVariaveis("VQM");
  EXPECT_EQ(next.Empresa, "00");
}

// Each value is set before InstanciaVariaveis and checked after it, one fresh config per case, so
// no case sees another's values.
TEST_F(TConfigTest, InstanciaVariaveisFillsOnlyWhatIsMissing) {
  struct Value {
    QString TConfig::*member;
    const char* name;
    QString before;
    QString after;
  };
  struct Case {
    const char* name;
    const char* code;
    std::vector<Value> values;
  };
  // IniWindows is forced to "1" even over "0". MostraPedidos treats blanks as empty ("   " becomes
  // "0"), while Transparencia keeps " ". Empresa gets "00" only for the "VQM" code.
  const Case cases[] = {
      {"VQM, all empty",
       "VQM",
       {{&TConfig::IniWindows, "IniWindows", "", "1"},
        {&TConfig::Transparencia, "Transparencia", "", "100"},
        {&TConfig::AtualizaDados, "AtualizaDados", "", "1"},
        {&TConfig::SempreVisivel, "SempreVisivel", "", "0"},
        {&TConfig::MostraPedidos, "MostraPedidos", "", "0"},
        {&TConfig::PedidosImportados, "PedidosImportados", "", "0"},
        {&TConfig::Empresa, "Empresa", "", "00"},
        {&TConfig::Periodo, "Periodo", "", ""},
        {&TConfig::PosX, "PosX", "", ""},
        {&TConfig::PosY, "PosY", "", ""},
        {&TConfig::DataInicial, "DataInicial", "", ""},
        {&TConfig::DataFinal, "DataFinal", "", ""},
        {&TConfig::Modo, "Modo", "", ""}}},
      {"VQM, all set: only IniWindows changes",
       "VQM",
       {{&TConfig::IniWindows, "IniWindows", "0", "1"},
        {&TConfig::Transparencia, "Transparencia", "40", "40"},
        {&TConfig::AtualizaDados, "AtualizaDados", "10", "10"},
        {&TConfig::SempreVisivel, "SempreVisivel", "1", "1"},
        {&TConfig::MostraPedidos, "MostraPedidos", "2", "2"},
        {&TConfig::PedidosImportados, "PedidosImportados", "1", "1"},
        {&TConfig::Empresa, "Empresa", "03", "03"}}},
      {"blanks count as empty for MostraPedidos only",
       "VQM",
       {{&TConfig::MostraPedidos, "MostraPedidos", "   ", "0"},
        {&TConfig::Transparencia, "Transparencia", " ", " "}}},
      {"another gadget code: no Empresa default",
       "XYZ",
       {{&TConfig::IniWindows, "IniWindows", "", "1"},
        {&TConfig::Transparencia, "Transparencia", "", "100"},
        {&TConfig::MostraPedidos, "MostraPedidos", "", "0"},
        {&TConfig::Empresa, "Empresa", "", ""}}},
  };
  for (const Case& c : cases) {
    TConfig config("Trovesk");
    for (const Value& v : c.values) config.*v.member = v.before;
    config.InstanciaVariaveis(c.code);
    for (const Value& v : c.values) {
      SCOPED_TRACE(std::string(c.name) + ": " + v.name);
      EXPECT_EQ(config.*v.member, v.after);
    }
  }
}

TEST_F(TConfigTest, FailedSaveNamesTheFileAndKeepsIt) {
  home_.writeIniFromData("ini/shared_file_crlf.ini");
  const QByteArray before = home_.readIni();
  // Mode 0444 makes the file read-only; the assertion checks chmod really succeeded, or the test
  // would prove nothing.
  ASSERT_EQ(chmod(QFile::encodeName(home_.iniPath()).constData(), 0444), 0);
  TConfig config("Trovesk");
  config.CarregarIni();
  config.PosX = "300";
  try {
    config.SalvarIni();
    FAIL() << "expected IniFileError";
  } catch (const IniFileError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write settings file " + home_.iniPath().toStdString() +
                                         ": the file is read-only");
  }
  EXPECT_BYTES(before, home_.readIni());
  // A failed save leaves memory as the caller set it, so the change can be retried.
  EXPECT_EQ(config.PosX, "300");

#ifndef _WIN32
  // A failure in the middle of writing (file size limit: stops root too).
  ASSERT_EQ(chmod(QFile::encodeName(home_.iniPath()).constData(), 0644), 0);
  // The file is writable again, so this failure can only come from the writes themselves.
  std::string message;
  {
    // While failing lives, writes break partway. The message carries the system's own text, and
    // the file still has its original bytes afterwards, so no half-written file is left.
    test::FailingFileWrites failing;
    try {
      config.SalvarIni();
    } catch (const IniFileError& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(message,
            "cannot write settings file " + home_.iniPath().toStdString() + ": File too large");
  EXPECT_BYTES(before, home_.readIni());
#endif
}

// The file is read into QStrings and written back in its own single-byte encoding, including the
// new accented Modo value, with CRLF kept and the file's Empresa=01 not replaced by the default.
TEST_F(TConfigTest, Windows1252FileStaysWindows1252) {
  home_.writeIniFromData("ini/windows1252.ini");
  TConfig config("Trovesk");
  config.CarregarIni();
  EXPECT_EQ(config.Filial, "S\u00E3o Paulo");
  EXPECT_EQ(config.Servidor, "Jo\u00E3o");
  config.InstanciaVariaveis("VQM");
  config.Modo = "Ger\u00EAncia";
  config.SalvarIni();
  EXPECT_BYTES(
      "[Configuracoes]\r\nFilial=S\xE3o Paulo\r\nServidor=Jo\xE3o\r\n"
      "[Trovesk]\r\nEmpresa=01\r\n"
      "SempreVisivel=0\r\nTransparencia=100\r\nAtualizaDados=1\r\nPosX=\r\nPosY=\r\n"
      "IniWindows=1\r\nMostraPedidos=0\r\nPedidosImportados=0\r\nModo=Ger\xEAncia\r\nGadGet=\r\n",
      home_.readIni());
}

// The byte order mark at the start and the UTF-8 encoding of the text survive the load and the
// save.
TEST_F(TConfigTest, Utf8ByteOrderMarkStays) {
  home_.writeIniFromData("ini/utf8_bom.ini");
  TConfig config("Trovesk");
  config.CarregarIni();
  EXPECT_EQ(config.Filial, "S\u00E3o Paulo");
  EXPECT_EQ(config.Empresa, "01");
  config.InstanciaVariaveis("VQM");
  config.SalvarIni();
  EXPECT_BYTES(
      "\xEF\xBB\xBF[Configuracoes]\r\nFilial=S\xC3\xA3o Paulo\r\n"
      "[Trovesk]\r\nEmpresa=01\r\n"
      "SempreVisivel=0\r\nTransparencia=100\r\nAtualizaDados=1\r\nPosX=\r\nPosY=\r\n"
      "IniWindows=1\r\nMostraPedidos=0\r\nPedidosImportados=0\r\nModo=\r\nGadGet=\r\n",
      home_.readIni());
}

TEST_F(TConfigTest, MissingFileLoadsEmptySettings) {
  TConfig config("Trovesk");
  // A missing file still clears what memory held: "old" becomes empty.
  config.Usuario = "old";
  config.CarregarIni();
  EXPECT_EQ(config.Usuario, "");
  EXPECT_EQ(config.Empresa, "");
  EXPECT_EQ(config.RetornaContasCaixa(), "");
  // Neither loading nor RetornaContasCaixa creates the file.
  EXPECT_FALSE(home_.iniExists());
}

// RetornaContasCaixa reads the file itself at each call, with no CarregarIni needed, and returns
// "" when no section has the key.
TEST_F(TConfigTest, RetornaContasCaixaTakesTheFirstLineInAnySection) {
  home_.writeIniFromData("ini/contas_caixa.ini");
  EXPECT_EQ(TConfig("Trovesk").RetornaContasCaixa(), "11;12;15");
  home_.writeIniFromData("ini/no_gadget_section.ini");
  EXPECT_EQ(TConfig("Trovesk").RetornaContasCaixa(), "");
}

// The report tool's --config: another file, read and written instead of the
// user's own.
TEST_F(TConfigTest, ExplicitFileInsteadOfTheUsersOwn) {
  home_.writeIniFromData("ini/no_gadget_section.ini");
  // This snapshot proves the user's own file is untouched by a load and save pointed elsewhere.
  const QByteArray userFile = home_.readIni();
  QTemporaryDir other;
  const QString path = other.path() + "/relatorio.ini";
  // The lower-case [configuracoes] is still found, as section names match regardless of case.
  test::writeFileBytes(path, "[configuracoes]\nUsuario=relatorio\n[Trovesk]\nEmpresa=09\n");

  TConfig config("Trovesk", path);
  EXPECT_EQ(config.arquivo(), path);
  config.CarregarIni();
  EXPECT_EQ(config.Usuario, "relatorio");
  EXPECT_EQ(config.Empresa, "09");
  config.InstanciaVariaveis("VQM");
  config.SalvarIni();
  // The default filled by InstanciaVariaveis reached the explicit file.
  EXPECT_EQ(IniFile(path).readString("Trovesk", "IniWindows"), "1");
  EXPECT_BYTES(userFile, home_.readIni());
}

// ---------------------------------------------------------------------------
// The one reading of the settings that the dialog, the panel and the report
// share.

TEST(LeituraConfig, ValorQueNaoEInteiroDizArquivoSecaoChaveValorEEsperado) {
  // The file is only named in messages; nothing is read from it.
  const TConfig config("Trovesk", "/etc/margivo/ConfigGadGet.Ini");
  // Blanks around the number are trimmed (" 07 " gives 7), a sign is accepted, and an all-blank
  // value gives nullopt rather than an error.
  EXPECT_EQ(InteiroDaConfiguracao(config, "AtualizaDados", " 07 "), 7);
  EXPECT_EQ(InteiroDaConfiguracao(config, "AtualizaDados", "-3"), -3);
  EXPECT_EQ(InteiroDaConfiguracao(config, "AtualizaDados", "  "), std::nullopt);
  // A decimal comma, a word and a number with a unit all throw, with each field of the error
  // naming where the value came from.
  for (const char* ruim : {"1,5", "cinco", "5min"}) {
    try {
      InteiroDaConfiguracao(config, "AtualizaDados", ruim);
      ADD_FAILURE() << ruim << ": no error";
    } catch (const ErroDeConfiguracao& e) {
      const ErroDeConfiguracao::Campos& c = e.campos();
      EXPECT_EQ(c.arquivo, config.arquivo());
      EXPECT_EQ(c.secao, "Trovesk");
      EXPECT_EQ(c.chave, "AtualizaDados");
      EXPECT_EQ(c.valor, ruim);
      EXPECT_EQ(e.mensagem().toStdString(),
                QStringLiteral("Valor inválido \"%1\" na chave \"AtualizaDados\" da seção "
                               "[Trovesk] de /etc/margivo/ConfigGadGet.Ini: esperado um número "
                               "inteiro.")
                    .arg(ruim)
                    .toStdString());
    }
  }
  // A reading given the value alone names the key, and is placed later.
  try {
    // The overload without a config can name only the key; em(config) yields an error whose
    // message adds config's section and file.
    InteiroDaConfiguracao("Periodo", "mensal");
    ADD_FAILURE() << "no error";
  } catch (const ErroDeConfiguracao& e) {
    EXPECT_EQ(e.mensagem().toStdString(),
              "Valor inválido \"mensal\" na chave \"Periodo\": esperado um número inteiro.");
    EXPECT_EQ(e.em(config).mensagem(),
              "Valor inválido \"mensal\" na chave \"Periodo\" da seção [Trovesk] de "
              "/etc/margivo/ConfigGadGet.Ini: esperado um número inteiro.");
  }
}

// Only exactly "1" turns SempreVisivel on, so "01" is off.
TEST(LeituraConfig, SempreVisivelEMostraPedidosComoOsEscreveAFerramentaDoErp) {
  EXPECT_TRUE(SempreVisivelLigado("1"));
  for (const char* desligado : {"0", "01", "2", "", "sim"})
    EXPECT_FALSE(SempreVisivelLigado(desligado)) << desligado;
  // "0" and "1" map to their own choices, and any other text, "00" and "" included, means all
  // orders.
  EXPECT_EQ(PedidosMostradosDe("0"), PedidosMostrados::Faturados);
  EXPECT_EQ(PedidosMostradosDe("1"), PedidosMostrados::Gravados);
  for (const char* todos : {"2", "01", "00", "", "x"})
    EXPECT_EQ(PedidosMostradosDe(todos), PedidosMostrados::Todos) << todos;
}

}  // namespace
}  // namespace margivo
