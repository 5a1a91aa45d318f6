// The settings dialog and the about box: placement over the panel, the
// mappings between controls and settings, and the real dialogs on a real
// sample database (offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "dialogs/about.h"
#include "dialogs/confgadget.h"
#include "framework/base/regional.h"
#include "framework/db/query.h"
#include "framework/gui/posicao.h"
#include "framework/sessao/conexao.h"
#include "framework/sessao/config.h"
#include "tests/support/testdb.h"
#include "tests/support/testenv.h"

namespace margivo {
namespace {

// Never destroyed: destroyed at exit, after Qt's own registries, it would
// crash on the keyboard device the key events of a test bring into being.
QApplication& app() {
  // QApplication keeps references to argc and argv for its whole life, so both live in
  // function-local statics rather than on the stack of this call.
  static int argc = 1;
  static char nome[] = "test_dialogs";
  static char* argv[] = {nome, nullptr};
  // The first call constructs the application and every later call returns the same one; fixtures
  // call app() from a member initialiser so it exists before their widgets are built.
  static QApplication* instancia = new QApplication(argc, argv);
  return *instancia;
}

// ---------------------------------------------------------------------------
// Mappings between controls and settings

TEST(Mapeamento, SettingsToPositions) {
  // Each case pairs a setting name, used only in the failure message, with the converter under
  // test, the raw text from the file and the expected combo position; nullopt means the converter
  // reports no position at all.
  struct Caso {
    const char* chave;
    std::function<std::optional<int>(const QString&)> posicao;
    QString valor;
    std::optional<int> esperado;
  };
  // Off-list numbers split two ways: Periodo gives -1 (no item selected), while MostraPedidos
  // folds every value but 0 and 1 into 2. Only the five listed opacities 100, 80, 60, 40 and 20
  // map to positions 0 to 4; 50 and 0 get no position. Blank text gives nullopt for every key, and
  // spaces around a number are trimmed (" 2 " is 2).
  const Caso casos[] = {
      {"Periodo", PosicaoPeriodo, "0", 0},
      {"Periodo", PosicaoPeriodo, "3", 3},
      {"Periodo", PosicaoPeriodo, " 2 ", 2},
      {"Periodo", PosicaoPeriodo, "4", -1},
      {"Periodo", PosicaoPeriodo, "-1", -1},
      {"Periodo", PosicaoPeriodo, "", std::nullopt},
      {"MostraPedidos", PosicaoMostraPedidos, "0", 0},
      {"MostraPedidos", PosicaoMostraPedidos, "1", 1},
      {"MostraPedidos", PosicaoMostraPedidos, "2", 2},
      {"MostraPedidos", PosicaoMostraPedidos, "7", 2},
      {"MostraPedidos", PosicaoMostraPedidos, "-3", 2},
      // The order query counts every order for it.
      {"MostraPedidos", PosicaoMostraPedidos, "01", 2},
      {"MostraPedidos", PosicaoMostraPedidos, "   ", std::nullopt},
      {"Transparencia", PosicaoOpacidade, "100", 0},
      {"Transparencia", PosicaoOpacidade, "80", 1},
      {"Transparencia", PosicaoOpacidade, "60", 2},
      {"Transparencia", PosicaoOpacidade, "40", 3},
      {"Transparencia", PosicaoOpacidade, "20", 4},
      {"Transparencia", PosicaoOpacidade, "050", std::nullopt},
      {"Transparencia", PosicaoOpacidade, "50", std::nullopt},
      {"Transparencia", PosicaoOpacidade, "0", std::nullopt},
      {"Transparencia", PosicaoOpacidade, "", std::nullopt},
  };
  // The streamed message names the key and the quoted raw value, so a failing row can be found in
  // the table.
  for (const auto& c : casos) {
    EXPECT_EQ(c.posicao(c.valor), c.esperado) << c.chave << " \"" << c.valor.toStdString() << "\"";
  }
  // Only the exact text "1" checks the box; any other number, including "01", leaves it unchecked
  // instead of failing.
  EXPECT_TRUE(SempreVisivelMarcado("1"));
  // As the gadget frame reads it: only the "1" the settings tool writes
  // keeps the window on top.
  EXPECT_FALSE(SempreVisivelMarcado("01"));
  EXPECT_FALSE(SempreVisivelMarcado("0"));
  EXPECT_FALSE(SempreVisivelMarcado("2"));
  // An empty value reads as unchecked, not as an error.
  EXPECT_FALSE(SempreVisivelMarcado(""));
}

// "1,5x" is neither an integer nor a plain decimal, so every converter must throw ConversionError,
// and its text must quote both the setting's name and the offending value.
TEST(Mapeamento, ANonNumberNamesTheKeyAndTheValue) {
  struct Caso {
    const char* chave;
    // The wrapper throws away the converted value; only whether it throws matters here.
    std::function<void(const QString&)> converte;
  };
  const Caso casos[] = {
      {"Periodo", [](const QString& v) { PosicaoPeriodo(v); }},
      {"MostraPedidos", [](const QString& v) { PosicaoMostraPedidos(v); }},
      {"Transparencia", [](const QString& v) { PosicaoOpacidade(v); }},
      {"SempreVisivel", [](const QString& v) { SempreVisivelMarcado(v); }},
  };
  for (const auto& c : casos) {
    try {
      // Reaching the next line means no exception was thrown, which is the failure.
      c.converte("1,5x");
      ADD_FAILURE() << c.chave << ": no error";
    } catch (const ConversionError& e) {
      const std::string texto = e.what();
      EXPECT_NE(texto.find(c.chave), std::string::npos) << texto;
      EXPECT_NE(texto.find("1,5x"), std::string::npos) << texto;
    }
  }
}

// Position to setting and back must land on the same position for every list entry. The optional
// results are dereferenced because a valid position always yields a value.
TEST(Mapeamento, EveryPositionRoundTripsThroughItsSetting) {
  for (int p = 0; p < 4; ++p) EXPECT_EQ(PosicaoPeriodo(*PeriodoDaPosicao(p)), p) << p;
  for (int p = 0; p < 3; ++p) EXPECT_EQ(PosicaoMostraPedidos(MostraPedidosDaPosicao(p)), p) << p;
  for (int p = 0; p < 5; ++p) EXPECT_EQ(PosicaoOpacidade(*TransparenciaDaPosicao(p)), p) << p;
  // Opacity position 1 is "80", the second entry of 100, 80, 60, 40, 20.
  EXPECT_EQ(TransparenciaDaPosicao(1), "80");
  EXPECT_EQ(PeriodoDaPosicao(2), "2");
  EXPECT_EQ(SempreVisivelDoEstado(true), "1");
  EXPECT_EQ(SempreVisivelDoEstado(false), "0");
  // Nothing selected.
  EXPECT_EQ(PeriodoDaPosicao(-1), std::nullopt);
  // nullopt for no selection is what lets GravaEstado leave the file's period and opacity
  // untouched.
  EXPECT_EQ(TransparenciaDaPosicao(-1), std::nullopt);
  // MostraPedidos has no empty result: no selection falls back to "0", the first choice.
  EXPECT_EQ(MostraPedidosDaPosicao(-1), "0");
}

// Branches are found by code, never by name, so two branches both named "Loja" (codes 07 and 09)
// keep distinct positions, and "1" is distinct from "01".
TEST(Mapeamento, BranchesByPositionKeepSameNamedBranchesApart) {
  const QList<TFilial> filiais = {{"01", "Matriz"}, {"07", "Loja"}, {"09", "Loja"}, {"1", "loja"}};
  // "09" is the third entry, so its position is 2.
  EXPECT_EQ(PosicaoEmpresa(filiais, "09"), 2);
  EXPECT_EQ(PosicaoEmpresa(filiais, "1"), 3);
  EXPECT_EQ(PosicaoEmpresa(filiais, "01 "), std::nullopt) << "codes compare exactly";
  EXPECT_EQ(PosicaoEmpresa(filiais, "05"), std::nullopt);
  EXPECT_EQ(PosicaoEmpresa(filiais, ""), std::nullopt);
  EXPECT_EQ(EmpresaDaPosicao(filiais, 2), "09");
  EXPECT_EQ(EmpresaDaPosicao(filiais, 1), "07");
  // A negative position, or any position in an empty list, gives an empty branch code.
  EXPECT_EQ(EmpresaDaPosicao(filiais, -1), "");
  EXPECT_EQ(EmpresaDaPosicao({}, 0), "");
}

// CarregaEstado returns one message per unreadable setting and keeps reading the rest instead of
// stopping at the first bad one.
TEST(Mapeamento, CarregaEstadoReadsEverySettingDespiteABadOne) {
  const QList<TFilial> filiais = {{"01", "Matriz"}, {"02", "Norte"}};
  // The section name passed here is the one that appears as "[Trovesk]" in the error text.
  TConfig config("Trovesk");
  config.Empresa = "02";
  config.Periodo = "semana";
  config.Transparencia = "40";
  config.SempreVisivel = "1";
  // "x" is not a number: it adds a second message, and the position still becomes 2.
  config.MostraPedidos = "x";

  EstadoConfiguracao estado;
  // true: the values come from the file. With false (next test) only MostraPedidos is taken and
  // everything else keeps its default.
  const QStringList erros = CarregaEstado(config, true, filiais, estado);
  ASSERT_EQ(erros.size(), 2) << erros.join('\n').toStdString();
  EXPECT_TRUE(erros[0].contains("Periodo") && erros[0].contains("semana"))
      << erros[0].toStdString();
  // Where the setting is, in the settings' one wording.
  EXPECT_TRUE(
      erros[0].contains("[Trovesk] de " + config.arquivo() + ": esperado um número inteiro"))
      << erros[0].toStdString();
  EXPECT_TRUE(erros[1].contains("MostraPedidos")) << erros[1].toStdString();
  // Branch "02" is the second of the two listed, so its position is 1.
  EXPECT_EQ(estado.Empresa, 1);
  EXPECT_EQ(estado.Periodo, 0) << "a bad period leaves the first item, so a save repairs it";
  // Opacity 40 is the fourth listed entry, position 3.
  EXPECT_EQ(estado.Opacidade, 3);
  EXPECT_TRUE(estado.SempreVisivel);
  EXPECT_EQ(estado.MostraPedidos, 2) << "the order query counts every order for such a value";
}

TEST(Mapeamento, WithoutTheFileOnlyMostraPedidosIsTaken) {
  TConfig config("Trovesk");
  config.Empresa = "02";
  config.Periodo = "3";
  config.Transparencia = "20";
  config.SempreVisivel = "1";
  config.MostraPedidos = "1";
  EstadoConfiguracao estado;
  // Not even the empty-named branches or the bad-looking values produce errors when the file is
  // not read.
  EXPECT_TRUE(CarregaEstado(config, false, {{"01", "A"}, {"02", "B"}}, estado).isEmpty());
  EXPECT_EQ(estado.Empresa, 0);
  EXPECT_EQ(estado.Periodo, 0);
  EXPECT_EQ(estado.Opacidade, 0);
  EXPECT_FALSE(estado.SempreVisivel);
  EXPECT_EQ(estado.MostraPedidos, 1);
}

// Positions of -1 mean nothing is selected. The branch becomes "", period and opacity keep their
// file values, MostraPedidos becomes "0", and zero minutes become "0".
TEST(Mapeamento, GravaEstadoLeavesWhatNothingSelectedCannotSay) {
  TConfig config("Trovesk");
  config.Empresa = "02";
  config.Periodo = "9";
  config.Transparencia = "50";
  config.SempreVisivel = "1";
  config.MostraPedidos = "2";
  config.AtualizaDados = "5";
  // C++20 designated initialisers must follow the struct's declaration order, so these fields are
  // listed as EstadoConfiguracao declares them.
  GravaEstado({.Empresa = -1,
               .Periodo = -1,
               .MostraPedidos = -1,
               .Opacidade = -1,
               .AtualizaDados = 0,
               .SempreVisivel = false},
              {}, config);
  EXPECT_EQ(config.Empresa, "");
  EXPECT_EQ(config.Periodo, "9");
  EXPECT_EQ(config.Transparencia, "50");
  EXPECT_EQ(config.SempreVisivel, "0");
  EXPECT_EQ(config.MostraPedidos, "0");
  EXPECT_EQ(config.AtualizaDados, "0");

  // With two branches position 1 writes "02"; opacity position 4 writes "20"; 15 minutes is
  // written as "15".
  GravaEstado({.Empresa = 1,
               .Periodo = 3,
               .MostraPedidos = 1,
               .Opacidade = 4,
               .AtualizaDados = 15,
               .SempreVisivel = true},
              {{"01", "A"}, {"02", "B"}}, config);
  EXPECT_EQ(config.Empresa, "02");
  EXPECT_EQ(config.Periodo, "3");
  EXPECT_EQ(config.Transparencia, "20");
  EXPECT_EQ(config.SempreVisivel, "1");
  EXPECT_EQ(config.MostraPedidos, "1");
  EXPECT_EQ(config.AtualizaDados, "15");
}

// Setting text is trimmed and clamped to 0 through 1440 minutes (a day): "1441" gives 1440 and
// "-3" gives 0. Empty text gives nullopt.
TEST(Mapeamento, TheRefreshIntervalIsWholeMinutesWithinADay) {
  const struct {
    const char* valor;
    std::optional<int> minutos;
  } casos[] = {
      {"1", 1},       {"15", 15},      {" 30 ", 30}, {"0", 0},           {"1440", 1440},
      {"1441", 1440}, {"99999", 1440}, {"-3", 0},    {"", std::nullopt},
  };
  // The streamed message quotes the raw text, so surrounding spaces stay visible in a failure.
  for (const auto& c : casos)
    EXPECT_EQ(MinutosAtualizacao(c.valor), c.minutos) << "AtualizaDados \"" << c.valor << "\"";
  // Both ends of the range and two values inside it survive minutes to text and back.
  for (int m : {0, 1, 59, 1440}) EXPECT_EQ(MinutosAtualizacao(AtualizaDadosDosMinutos(m)), m) << m;
  // Writing clamps as well: 5000 is stored as "1440", and -1 is stored as "0".
  EXPECT_EQ(AtualizaDadosDosMinutos(5000), "1440");
  EXPECT_EQ(AtualizaDadosDosMinutos(-1), "0");
  // A comma decimal, a word and a number with a unit suffix must all throw, and each message must
  // name AtualizaDados and the bad text.
  for (const char* ruim : {"1,5", "cinco", "5min"}) {
    try {
      MinutosAtualizacao(ruim);
      ADD_FAILURE() << ruim << ": no error";
    } catch (const ConversionError& e) {
      EXPECT_NE(std::string(e.what()).find("AtualizaDados"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(ruim), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------------------
// The real dialogs

// Drives modal windows without blocking: each step waits until the active
// modal window is of its kind, then runs (and must close it, or open the
// next one). Polling goes through fresh single-shot timers, so a step that
// opens a nested modal window (a message box over the dialog) is served too.
class ModalDriver : public QObject {
 public:
  // Adds a step that matches the active modal window by qobject_cast to W; it returns the driver
  // so several steps can be chained in the order the windows will appear.
  template <class W>
  ModalDriver& then(std::function<void(W*)> acao) {
    // acao is captured by value so it outlives the caller's expression. The second lambda repeats
    // the cast, which is known to succeed once aceita has matched.
    passos_.push_back({[](QWidget* w) { return qobject_cast<W*>(w) != nullptr; },
                       [acao](QWidget* w) { acao(qobject_cast<W*>(w)); }});
    // Only the first step starts polling. While steps remain, each check schedules the next one,
    // so later steps need no timer of their own.
    if (passos_.size() == 1) agenda();
    return *this;
  }
  // Drivers live in their own block around the blocking call, so this check runs only after the
  // modal windows have closed and the call has returned.
  ~ModalDriver() override {
    EXPECT_TRUE(passos_.empty()) << passos_.size() << " modal window(s) never appeared";
  }

 private:
  struct Passo {
    std::function<bool(QWidget*)> aceita;
    std::function<void(QWidget*)> executa;
  };
  // The timer is tied to the driver as its context object, so a check still pending when the
  // driver is destroyed is dropped by Qt.
  void agenda() {
    QTimer::singleShot(5, this, [this] { verifica(); });
  }
  void verifica() {
    if (passos_.empty()) return;
    // The active modal widget is the top of the modal stack, so a message box opened over the
    // dialog is seen before the dialog.
    QWidget* w = QApplication::activeModalWidget();
    if (w != nullptr && w->isVisible() && passos_.front().aceita(w)) {
      // The step is taken off the queue and the next check is scheduled before it runs. The action
      // may block in a nested modal loop (a click that opens a box), and only that
      // already-scheduled timer can serve the next step from inside that loop.
      Passo passo = std::move(passos_.front());
      passos_.pop_front();
      agenda();
      passo.executa(w);
      return;
    }
    // A watchdog, not a timing: gives up after about ten seconds instead of
    // hanging the test run.
    if (++tentativas_ > 2000) {
      ADD_FAILURE() << "the expected modal window did not appear";
      // Clearing the queue stops polling and keeps the destructor from reporting the same windows
      // again; closing the window lets the blocked exec call return.
      passos_.clear();
      if (w != nullptr) w->close();
      return;
    }
    agenda();
  }
  // The front step is the next window expected; steps are served strictly in the order then()
  // added them.
  std::deque<Passo> passos_;
  // One count for the driver's whole life, never reset between steps: at 5 ms a check, 2000 checks
  // is the ten seconds in all.
  int tentativas_ = 0;
};

// findChild searches every descendant by object name. When nothing matches, a failure naming the
// child is recorded and nullptr is returned, which the layout loops skip.
template <class T>
T* filho(QWidget* w, const char* nome) {
  T* c = w->findChild<T*>(QLatin1String(nome));
  EXPECT_NE(c, nullptr) << nome;
  return c;
}

// Item texts in list order, so a comparison checks the order as well as the contents.
QStringList itens(QComboBox* lista) {
  QStringList r;
  for (int i = 0; i < lista->count(); ++i) r << lista->itemText(i);
  return r;
}

// Four branches, one of them inactive ('03'), so the dialog should list three: Matriz, Filial
// Norte and Filial Leste.
const char* const kFiliais =
    "INSERT INTO FILIAIS (CODEMPRESA, NOMEEMPRESA, FILIALATIVA) VALUES ('01', 'Matriz', 'S');"
    "INSERT INTO FILIAIS (CODEMPRESA, NOMEEMPRESA, FILIALATIVA) VALUES ('02', 'Filial Norte', 'S');"
    "INSERT INTO FILIAIS (CODEMPRESA, NOMEEMPRESA, FILIALATIVA) VALUES ('03', 'Filial Sul', 'N');"
    "INSERT INTO FILIAIS (CODEMPRESA, NOMEEMPRESA, FILIALATIVA) VALUES ('04', 'Filial Leste', 'S')";

// A settings file pointing at a fresh sample database, the settings loaded
// and the connection made, as start-up leaves them; a host window.
class DialogoConfiguracao : public ::testing::Test {
 protected:
  // `emUso`: the connection stays in use for the test, so that one
  // attachment (and its id, see Anexo) lasts from look-up to look-up, as in
  // remote mode; otherwise local mode attaches for each look-up alone.
  void Prepara(const QString& filiais, const QString& trovesk, bool emUso = true) {
    // `filiais` is SQL run on the fresh database, which lets a test seed rows or even drop the
    // table.
    db_ = std::make_unique<test::TestDatabase>(filiais);
    // Local mode (LocRem=L) with the sample database's path; the test's own keys follow under
    // [Trovesk].
    home_.writeIniText("[Configuracoes]\nLocRem=L\nCaminhoBanco=" + db_->path() +
                       "\nUsuario=SYSDBA\nSenha=masterkey\n[Trovesk]\n" + trovesk);
    // Must come after the file is written: the connection below is configured from what this
    // reads.
    config_.CarregarIni();
    conexao_.setConfiguracao(config_.LocRem, config_.Protocolo, config_.Servidor,
                             config_.CaminhoBanco, config_.Usuario, config_.Senha);
    // A fatal assertion in a helper leaves only the helper, so a test whose connection fails still
    // goes on.
    ASSERT_NO_THROW(conexao_.conectarBanco()) << db_->path().toStdString();
    // The held attachment keeps one attachment id across look-ups; without it, Anexo and the
    // dialog each attach on their own.
    if (emUso) emUso_.emplace(conexao_);
  }

  // The settings file as the program would read it anew.
  TConfig Relido() {
    // A fresh TConfig reads the file itself, independent of config_, which the dialog changes in
    // memory.
    TConfig c("Trovesk");
    c.CarregarIni();
    return c;
  }

  // The attachment's id: it changes when the connection is made again.
  qint64 Anexo() {
    // Firebird's CURRENT_CONNECTION read from its one-row RDB$DATABASE table gives the current
    // attachment id, run in the connection's own transaction.
    Query q(conexao_.getBancoDados());
    q.setTransaction(conexao_.getTransaction());
    q.sql() << "SELECT CURRENT_CONNECTION AS ANEXO FROM RDB$DATABASE";
    q.open();
    return q.fieldByName("ANEXO").asInteger();
  }

  // Shown without a modal loop, so the test can set the controls and click the buttons directly,
  // unlike AbreConfiguracao, which blocks.
  std::unique_ptr<TFrmConfiguracao> Cria() {
    auto dialogo = std::make_unique<TFrmConfiguracao>(config_, conexao_, &host_);
    // A later AdicionaGadget replaces this callback: the save test registers one that also counts
    // and expects a single refresh in all.
    dialogo->AdicionaGadget([this] { ++atualizacoes_; });
    dialogo->show();
    return dialogo;
  }

  QApplication& app_ = app();  // before any widget
  test::TestConfigHome home_;
  std::unique_ptr<test::TestDatabase> db_;
  TConfig config_{"Trovesk"};
  // emUso_ is declared after conexao_, so it is destroyed first and the attachment is released
  // while the connection still exists.
  TConexao conexao_;
  std::optional<ScopedAttachment> emUso_;
  // Parent of the dialogs; declared after app_, so it is built only once the application exists.
  QWidget host_;
  int atualizacoes_ = 0;
};

// In local mode the branch list is one look-up: once it is read the file is
// let go, and another process opens it while the dialog is open.
TEST_F(DialogoConfiguracao, TheBranchListLetsTheFileGo) {
  // emUso false: nothing in the test holds the connection open.
  Prepara(kFiliais, "", false);
  // Dropping the test helper's own attachment leaves the dialog's look-up as the only thing that
  // could still hold the file.
  db_->database().detach();  // the test's own attachment
  auto d = Cria();
  EXPECT_EQ(filho<QComboBox>(d.get(), "ppbEmpresas")->count(), 3);
  // The look-up detached when it was done, so the file is free while the dialog is open.
  EXPECT_FALSE(conexao_.conectado());
  // A separate process reads the same database file while the dialog is still open; finding
  // "Filial Norte" in its output shows the read worked.
  const test::OtherProcessRun outro =
      test::runInAnotherProcess(db_->path(), "SELECT NOMEEMPRESA FROM FILIAIS;\n");
  EXPECT_TRUE(outro.succeeded()) << outro.output.toStdString();
  EXPECT_TRUE(outro.output.contains("Filial Norte")) << outro.output.toStdString();
}

TEST_F(DialogoConfiguracao, ControlsAreLaidOutWithTheirTexts) {
  Prepara(kFiliais, "");
  auto d = Cria();
  // The size is fixed, and the centring arithmetic of the placement test depends on its width of
  // 223.
  EXPECT_EQ(d->size(), QSize(223, 279));
  EXPECT_EQ(d->windowTitle(), "Configurações");
  struct Controle {
    const char* nome;
    const char* pai;
    QRect geometria;
  };
  // Geometries are in the parent's coordinates. RConfig starts at -3, -4 and overhangs the dialog.
  // Some controls belong to RConfig and others straight to the dialog, so each parent is checked
  // too.
  const Controle controles[] = {
      {"RConfig", "FrmConfiguracao", {-3, -4, 229, 277}},
      {"Label1", "RConfig", {8, 3, 217, 31}},
      {"Label2", "RConfig", {15, 38, 120, 15}},
      {"ppbEmpresas", "RConfig", {14, 53, 199, 21}},
      {"ppbPeriodo", "RConfig", {14, 92, 199, 21}},
      {"lblPedidos", "FrmConfiguracao", {11, 112, 120, 15}},
      {"ppbMostraPedidos", "FrmConfiguracao", {11, 126, 198, 21}},
      {"Line1", "RConfig", {14, 158, 199, 6}},
      {"lblOpacidade", "RConfig", {15, 160, 95, 15}},
      {"ppbOpacidade", "RConfig", {14, 176, 95, 21}},
      {"lblAtualizaDados", "RConfig", {119, 160, 94, 15}},
      {"spbAtualizaDados", "RConfig", {118, 176, 95, 21}},
      {"ckbSempreVisivel", "RConfig", {13, 198, 120, 19}},
      {"btnSalvarConf", "RConfig", {31, 224, 80, 22}},
      {"BtnCancelarConf", "RConfig", {118, 224, 80, 22}},
  };
  for (const auto& c : controles) {
    QWidget* w = filho<QWidget>(d.get(), c.nome);
    // A missing control has already failed inside filho; skipping avoids dereferencing null.
    if (w == nullptr) continue;
    EXPECT_EQ(w->geometry(), c.geometria) << c.nome;
    EXPECT_EQ(w->parentWidget()->objectName(), c.pai) << c.nome;
  }
  // Only this label's position is fixed; its size comes from its text.
  EXPECT_EQ(filho<QWidget>(d.get(), "lblPerido")->pos(), QPoint(15, 76));
  EXPECT_EQ(filho<QLabel>(d.get(), "lblPerido")->text(), "Período");
  EXPECT_EQ(filho<QLabel>(d.get(), "Label1")->text(), "Rentabilidade");
  EXPECT_EQ(filho<QLabel>(d.get(), "Label2")->text(), "Filial");
  EXPECT_EQ(filho<QLabel>(d.get(), "lblPedidos")->text(), "Considerar Pedidos");
  EXPECT_EQ(filho<QLabel>(d.get(), "lblOpacidade")->text(), "Opacidade");
  EXPECT_EQ(filho<QLabel>(d.get(), "lblAtualizaDados")->text(), "Atualização");
  auto* intervalo = filho<QSpinBox>(d.get(), "spbAtualizaDados");
  EXPECT_EQ(intervalo->minimum(), 0);
  EXPECT_EQ(intervalo->maximum(), 1440);
  // With no AtualizaDados in the file the interval shows 1 minute, the program's default.
  EXPECT_EQ(intervalo->text(), "1 min");
  intervalo->setValue(0);
  // At the minimum of 0 the box shows "Desligada" instead of "0 min".
  EXPECT_EQ(intervalo->text(), "Desligada");
  // Every caption fits its label, every value its control.
  for (const char* nome :
       {"Label2", "lblPerido", "lblPedidos", "lblOpacidade", "lblAtualizaDados"}) {
    const QLabel* l = filho<QLabel>(d.get(), nome);
    // The width of the caption in the label's own font must not exceed the label's width, or the
    // text would be cut.
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->width()) << nome;
  }
  EXPECT_EQ(filho<QCheckBox>(d.get(), "ckbSempreVisivel")->text(), "Sempre Visível");
  EXPECT_EQ(filho<QPushButton>(d.get(), "btnSalvarConf")->text(), "Salvar");
  EXPECT_EQ(filho<QPushButton>(d.get(), "BtnCancelarConf")->text(), "Cancelar");
  EXPECT_EQ(itens(filho<QComboBox>(d.get(), "ppbPeriodo")),
            QStringList({"Diário", "Semanal", "Mensal", "Anual"}));
  EXPECT_EQ(itens(filho<QComboBox>(d.get(), "ppbMostraPedidos")),
            QStringList({"Apenas Faturados", "Apenas Gravados", "Todos os Pedidos"}));
  EXPECT_EQ(itens(filho<QComboBox>(d.get(), "ppbOpacidade")),
            QStringList({"100%", "  80%", "  60%", "  40%", "  20%"}));
}

// The contrast ratio of two colours as the accessibility guidelines define
// it, from 1 (the same luminance) to 21 (black on white).
double Contraste(QColor a, QColor b) {
  // Relative luminance: each sRGB channel from 0 to 1 is linearised (divided by 12.92 at or below
  // 0.03928, otherwise ((v + 0.055) / 1.055)^2.4) and weighted by 0.2126, 0.7152 and 0.0722.
  const auto luminancia = [](QColor c) {
    const auto canal = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * canal(c.redF()) + 0.7152 * canal(c.greenF()) + 0.0722 * canal(c.blueF());
  };
  const double la = luminancia(a), lb = luminancia(b);
  // The lighter luminance goes on top. White on black gives (1 + 0.05) / (0 + 0.05) = 21; equal
  // colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An unchecked box must stand out from the dialog behind it, and the checked
// one from the unchecked one: the pixels of the indicator as drawn, against
// the dialog's own pixels just beside it.
TEST_F(DialogoConfiguracao, TheCheckBoxIsVisibleCheckedAndUnchecked) {
  // SempreVisivel=0, so the box starts unchecked.
  Prepara(kFiliais, "SempreVisivel=0\n");
  auto d = Cria();
  auto* caixa = filho<QCheckBox>(d.get(), "ckbSempreVisivel");
  QStyleOptionButton opcao;
  opcao.initFrom(caixa);
  // The style's indicator rectangle is in the box's coordinates; it is moved into the dialog's,
  // because the whole dialog is grabbed below.
  const QRect indicador = caixa->style()
                              ->subElementRect(QStyle::SE_CheckBoxIndicator, &opcao, caixa)
                              .translated(caixa->mapTo(d.get(), QPoint(0, 0)));
  ASSERT_FALSE(indicador.isEmpty());
  const auto desenho = [&](bool marcado) {
    caixa->setChecked(marcado);
    // The image is converted to one fixed pixel format so that pixelColor reads every grab the
    // same way.
    return d->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  };
  // The dialog's background: left of the box, where nothing else is drawn.
  const QImage desmarcado = desenho(false);
  // Three pixels left of the indicator, on its middle row.
  const QColor fundo = desmarcado.pixelColor(indicador.left() - 3, indicador.center().y());
  double maior = 0;
  // The single strongest pixel counts: an outline alone that reaches 3:1 against the background is
  // enough.
  for (int y = indicador.top(); y <= indicador.bottom(); ++y)
    for (int x = indicador.left(); x <= indicador.right(); ++x)
      maior = std::max(maior, Contraste(desmarcado.pixelColor(x, y), fundo));
  EXPECT_GE(maior, 3.0) << "the unchecked box against the background "
                        << fundo.name().toStdString();

  const QImage marcado = desenho(true);
  // Pixels whose colour changes by at least 3:1 when the box is checked.
  int diferentes = 0;
  for (int y = indicador.top(); y <= indicador.bottom(); ++y)
    for (int x = indicador.left(); x <= indicador.right(); ++x)
      if (Contraste(marcado.pixelColor(x, y), desmarcado.pixelColor(x, y)) >= 3.0) ++diferentes;
  // With integer division a 13 by 13 indicator needs 169 / 5 = 33 such pixels.
  EXPECT_GE(diferentes, indicador.width() * indicador.height() / 5)
      << "checking must change a good part of the box clearly";
}

TEST_F(DialogoConfiguracao, OpensWithTheSettingsOfTheFile) {
  // Empresa 04 is the third branch listed, since 03 is inactive and left out. Period 2 is
  // "Mensal", MostraPedidos 1 is "Apenas Gravados", and 60 is "  60%".
  Prepara(kFiliais, "Empresa=04\nPeriodo=2\nMostraPedidos=1\nTransparencia=60\nSempreVisivel=1\n");
  auto d = Cria();
  auto* empresas = filho<QComboBox>(d.get(), "ppbEmpresas");
  EXPECT_EQ(itens(empresas), QStringList({"Matriz", "Filial Norte", "Filial Leste"}))
      << "active branches only, in the database's order";
  EXPECT_EQ(empresas->currentText(), "Filial Leste");
  EXPECT_EQ(filho<QComboBox>(d.get(), "ppbPeriodo")->currentText(), "Mensal");
  EXPECT_EQ(filho<QComboBox>(d.get(), "ppbMostraPedidos")->currentText(), "Apenas Gravados");
  EXPECT_EQ(filho<QComboBox>(d.get(), "ppbOpacidade")->currentText(), "  60%");
  EXPECT_TRUE(filho<QCheckBox>(d.get(), "ckbSempreVisivel")->isChecked());
}

TEST_F(DialogoConfiguracao, SaveWritesTheFileReconnectsAndRefreshesInThatOrder) {
  Prepara(kFiliais,
          "Empresa=01\nPeriodo=0\nMostraPedidos=0\nTransparencia=100\n"
          "SempreVisivel=0\nAtualizaDados=5\nMeta=123\n");
  auto d = Cria();
  // Read before the save: the save's reconnection must change the id.
  const qint64 anexoAntes = Anexo();
  QString periodoNoArquivo;
  qint64 anexoNaAtualizacao = 0;
  // The refresh callback re-reads the file and the attachment id, which shows what had already
  // happened when the refresh ran.
  d->AdicionaGadget([&] {
    ++atualizacoes_;
    periodoNoArquivo = Relido().Periodo;
    anexoNaAtualizacao = Anexo();
  });

  // Index 1 is "Filial Norte", saved as code "02"; opacity index 1 is saved as "80".
  filho<QComboBox>(d.get(), "ppbEmpresas")->setCurrentIndex(1);
  filho<QComboBox>(d.get(), "ppbPeriodo")->setCurrentIndex(3);
  filho<QComboBox>(d.get(), "ppbMostraPedidos")->setCurrentIndex(2);
  filho<QComboBox>(d.get(), "ppbOpacidade")->setCurrentIndex(1);
  filho<QCheckBox>(d.get(), "ckbSempreVisivel")->setChecked(true);
  // The click runs synchronously: writing the file, reconnecting and refreshing are all done when
  // it returns.
  filho<QPushButton>(d.get(), "btnSalvarConf")->click();

  EXPECT_EQ(atualizacoes_, 1);
  EXPECT_FALSE(d->isVisible()) << "a save closes the dialog";
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(periodoNoArquivo, "3") << "the file is written before the refresh";
  EXPECT_NE(anexoNaAtualizacao, anexoAntes) << "the refresh runs on a new attachment";
  EXPECT_TRUE(conexao_.conectado());

  const TConfig salvo = Relido();
  EXPECT_EQ(salvo.Empresa, "02");
  EXPECT_EQ(salvo.Periodo, "3");
  EXPECT_EQ(salvo.MostraPedidos, "2");
  EXPECT_EQ(salvo.Transparencia, "80");
  EXPECT_EQ(salvo.SempreVisivel, "1");
  // Keys the dialog does not edit are written back unchanged.
  EXPECT_EQ(salvo.AtualizaDados, "5") << "other settings survive";
  EXPECT_EQ(salvo.Meta, "123");
  EXPECT_EQ(config_.Empresa, "02") << "the gadget's settings in memory";
  EXPECT_EQ(config_.Transparencia, "80");
}

TEST_F(DialogoConfiguracao, AnOpacityOffTheListOpensAtFullAndSavesIt) {
  // 50 has no opacity entry, so the list opens at its first item, and that item is what gets
  // saved.
  Prepara(kFiliais, "Transparencia=50\n");
  auto d = Cria();
  EXPECT_EQ(filho<QComboBox>(d.get(), "ppbOpacidade")->currentText(), "100%");
  filho<QPushButton>(d.get(), "btnSalvarConf")->click();
  EXPECT_EQ(Relido().Transparencia, "100");
}

TEST_F(DialogoConfiguracao, AnInactiveBranchOpensAtTheFirstOneAndSavesItsCode) {
  // 03 is inactive and not listed, so the first branch is shown, and its code replaces 03 on save.
  Prepara(kFiliais, "Empresa=03\n");
  auto d = Cria();
  EXPECT_EQ(filho<QComboBox>(d.get(), "ppbEmpresas")->currentText(), "Matriz");
  filho<QPushButton>(d.get(), "btnSalvarConf")->click();
  EXPECT_EQ(Relido().Empresa, "01");
}

TEST_F(DialogoConfiguracao, NoActiveBranchListsNothingAndSavesAnEmptyBranch) {
  // The only branch is inactive, so the list stays empty with nothing selected.
  Prepara("INSERT INTO FILIAIS (CODEMPRESA, NOMEEMPRESA, FILIALATIVA) VALUES ('01', 'Velha', 'N')",
          "Empresa=01\n");
  auto d = Cria();
  auto* empresas = filho<QComboBox>(d.get(), "ppbEmpresas");
  EXPECT_EQ(empresas->count(), 0);
  EXPECT_EQ(empresas->currentIndex(), -1);
  filho<QPushButton>(d.get(), "btnSalvarConf")->click();
  EXPECT_EQ(Relido().Empresa, "");
  // The key is written with an empty value, with either line ending accepted.
  EXPECT_TRUE(home_.readIni().contains("Empresa=\r\n") || home_.readIni().contains("Empresa=\n"))
      << home_.readIni().toStdString();
  // Even an empty branch is saved and followed by a refresh.
  EXPECT_EQ(atualizacoes_, 1);
}

TEST_F(DialogoConfiguracao, TwoBranchesOfTheSameNameStayApart) {
  Prepara(
      "INSERT INTO FILIAIS (CODEMPRESA, NOMEEMPRESA, FILIALATIVA) VALUES ('10', 'Loja', 'S');"
      "INSERT INTO FILIAIS (CODEMPRESA, NOMEEMPRESA, FILIALATIVA) VALUES ('20', 'Loja', 'S')",
      "Empresa=20\n");
  auto d = Cria();
  auto* empresas = filho<QComboBox>(d.get(), "ppbEmpresas");
  // Selection is by code, so the second "Loja" (code 20) is the one shown.
  EXPECT_EQ(empresas->currentIndex(), 1);
  // Saving without touching the list keeps the second branch.
  filho<QPushButton>(d.get(), "btnSalvarConf")->click();
  EXPECT_EQ(Relido().Empresa, "20");
  // The save closed the dialog, so it is shown again for a second edit.
  d->show();
  empresas->setCurrentIndex(0);
  filho<QPushButton>(d.get(), "btnSalvarConf")->click();
  EXPECT_EQ(Relido().Empresa, "10");
}

TEST_F(DialogoConfiguracao, AnUnwritableFileIsReportedAndNothingIsLost) {
  Prepara(kFiliais, "Empresa=01\nPeriodo=0\n");
  auto d = Cria();
  const qint64 anexoAntes = Anexo();
  const QByteArray arquivoAntes = home_.readIni();
  filho<QComboBox>(d.get(), "ppbPeriodo")->setCurrentIndex(2);
  filho<QComboBox>(d.get(), "ppbEmpresas")->setCurrentIndex(1);

  QString mensagem;
  {
    // The driver is declared before the failing writes, so the writes are restored first and the
    // driver's check runs afterwards.
    ModalDriver driver;
    driver.then<QMessageBox>([&](QMessageBox* box) {
      mensagem = box->text();
      // Only OK: the box reports the failure and offers no choice.
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      box->accept();
    });
    test::FailingFileWrites falha;
    // The click blocks in the message box until the driver accepts it.
    filho<QPushButton>(d.get(), "btnSalvarConf")->click();
  }
  EXPECT_TRUE(mensagem.contains("ConfigGadGet.Ini")) << mensagem.toStdString();
  EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
  EXPECT_EQ(filho<QComboBox>(d.get(), "ppbPeriodo")->currentIndex(), 2) << "the choices stay";
  EXPECT_EQ(atualizacoes_, 0);
  EXPECT_EQ(Anexo(), anexoAntes) << "no reconnection";
  EXPECT_EQ(home_.readIni(), arquivoAntes);
  // Settings in memory change only after the file has been written.
  EXPECT_EQ(config_.Periodo, "0") << "memory keeps what the file holds";
  EXPECT_EQ(config_.Empresa, "01");

  // Once the file can be written again the same choices are saved.
  filho<QPushButton>(d.get(), "btnSalvarConf")->click();
  EXPECT_EQ(Relido().Periodo, "2");
  EXPECT_EQ(Relido().Empresa, "02");
  EXPECT_EQ(atualizacoes_, 1);
}

TEST_F(DialogoConfiguracao, ARefreshErrorIsShownAfterTheSave) {
  Prepara(kFiliais, "Periodo=0\n");
  auto d = Cria();
  // Replaces the counting callback with one that fails, so the save succeeds and the refresh after
  // it throws.
  d->AdicionaGadget([] { throw DatabaseError("conexão perdida com o banco"); });
  filho<QComboBox>(d.get(), "ppbPeriodo")->setCurrentIndex(1);
  QString mensagem, detalhes;
  {
    ModalDriver driver;
    driver.then<QMessageBox>([&](QMessageBox* box) {
      mensagem = box->text();
      detalhes = box->detailedText();
      box->accept();
    });
    filho<QPushButton>(d.get(), "btnSalvarConf")->click();
  }
  // A fixed sentence is shown as the text, and the database error's own message as the details.
  EXPECT_TRUE(mensagem.startsWith("Não foi possível ler os dados do banco de dados"))
      << mensagem.toStdString();
  EXPECT_EQ(detalhes, "conexão perdida com o banco");
  EXPECT_EQ(Relido().Periodo, "1") << "the settings were saved before the refresh";
}

TEST_F(DialogoConfiguracao, BadNumbersAreReportedAndTheDialogStillOpens) {
  Prepara(kFiliais,
          "Empresa=02\nPeriodo=mensal\nTransparencia=60\nSempreVisivel=1\nAtualizaDados=dez\n");
  QString mensagem;
  int periodo = -2;
  QString opacidade;
  bool sempreVisivel = false;
  QString intervalo;
  {
    ModalDriver driver;
    // The message box about the bad settings comes before the dialog, so the steps are chained in
    // that order.
    driver
        .then<QMessageBox>([&](QMessageBox* box) {
          mensagem = box->text();
          box->accept();
        })
        .then<TFrmConfiguracao>([&](TFrmConfiguracao* dlg) {
          periodo = filho<QComboBox>(dlg, "ppbPeriodo")->currentIndex();
          opacidade = filho<QComboBox>(dlg, "ppbOpacidade")->currentText();
          sempreVisivel = filho<QCheckBox>(dlg, "ckbSempreVisivel")->isChecked();
          intervalo = filho<QSpinBox>(dlg, "spbAtualizaDados")->text();
          filho<QPushButton>(dlg, "btnSalvarConf")->click();
        });
    // The first point is where the panel is; the rectangle is the face that the dialog centres
    // over.
    AbreConfiguracao(config_, conexao_, &host_, {{0, 0}, {0, 0, 355, 221}},
                     [this] { ++atualizacoes_; });
  }
  // One box names both bad settings and their values.
  EXPECT_TRUE(mensagem.contains("Periodo") && mensagem.contains("mensal"))
      << mensagem.toStdString();
  EXPECT_EQ(periodo, 0);
  EXPECT_EQ(opacidade, "  60%") << "the settings after the bad one are still read";
  EXPECT_TRUE(sempreVisivel);
  EXPECT_EQ(Relido().Periodo, "0") << "a save repairs the period";
  EXPECT_EQ(Relido().SempreVisivel, "1");
  EXPECT_TRUE(mensagem.contains("AtualizaDados") && mensagem.contains("dez"))
      << mensagem.toStdString();
  EXPECT_EQ(intervalo, "1 min") << "the program's default";
  // The default of 1 minute shown for the bad interval is what the save writes.
  EXPECT_EQ(Relido().AtualizaDados, "1") << "a save repairs the interval";
  EXPECT_EQ(atualizacoes_, 1);
}

// A key pressed and released where the keyboard focus is in `janela`.
void Tecla(QWidget* janela, Qt::Key tecla, const QString& texto = {}) {
  // Key events go to the widget with focus, as real typing would; without a focus widget they go
  // to the window itself.
  QWidget* alvo = janela->focusWidget() != nullptr ? janela->focusWidget() : janela;
  QKeyEvent aperta(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
  QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
  // sendEvent delivers at once, so the key has taken effect when this returns.
  QApplication::sendEvent(alvo, &aperta);
  QApplication::sendEvent(alvo, &solta);
}

// Fails the test and closes `dlg` when it is still open: a step that
// should have closed it must not leave the test waiting for ever.
void DeveTerFechado(QDialog* dlg, const char* motivo) {
  if (!dlg->isVisible()) return;
  ADD_FAILURE() << motivo;
  // Rejecting ends the dialog's exec, so the blocked opening call returns.
  dlg->reject();
}

TEST_F(DialogoConfiguracao, EnterSavesAndEscapeCancels) {
  Prepara(kFiliais, "Periodo=0\nAtualizaDados=5\n");
  const GeometriaGadget geometria{{0, 0}, {0, 0, 355, 221}};
  // Each opening gets its own driver, which runs the action and then checks that the key closed
  // the dialog.
  const auto abre = [&](std::function<void(TFrmConfiguracao*)> acao) {
    ModalDriver driver;
    driver.then<TFrmConfiguracao>([acao](TFrmConfiguracao* dlg) {
      acao(dlg);
      DeveTerFechado(dlg, "the key left the dialog open");
    });
    // Blocks until the dialog closes; the driver works from inside its modal loop.
    AbreConfiguracao(config_, conexao_, &host_, geometria, [this] { ++atualizacoes_; });
  };

  abre([](TFrmConfiguracao* dlg) {
    filho<QComboBox>(dlg, "ppbPeriodo")->setCurrentIndex(2);
    Tecla(dlg, Qt::Key_Escape);
  });
  // The dialog is kept after Esc; it is only hidden.
  EXPECT_FALSE(FrmConfiguracao()->isVisible());
  EXPECT_EQ(Relido().Periodo, "0") << "Esc saves nothing";
  EXPECT_EQ(atualizacoes_, 0);

  abre([](TFrmConfiguracao* dlg) {
    // Return on the focused Cancel button activates that button instead of saving.
    filho<QPushButton>(dlg, "BtnCancelarConf")->setFocus();
    Tecla(dlg, Qt::Key_Return);
  });
  EXPECT_EQ(Relido().Periodo, "0") << "Enter on \"Cancelar\" cancels";
  EXPECT_EQ(atualizacoes_, 0);

  abre([](TFrmConfiguracao* dlg) {
    auto* periodo = filho<QComboBox>(dlg, "ppbPeriodo");
    periodo->setFocus();
    // Return in a focused list reaches the default button, which saves.
    periodo->setCurrentIndex(3);
    Tecla(dlg, Qt::Key_Return);
  });
  EXPECT_EQ(Relido().Periodo, "3") << "Enter in a list saves";
  EXPECT_EQ(atualizacoes_, 1);

  // Minutes typed into the interval and Enter at once: what was typed.
  abre([](TFrmConfiguracao* dlg) {
    auto* intervalo = filho<QSpinBox>(dlg, "spbAtualizaDados");
    EXPECT_EQ(intervalo->value(), 5);
    intervalo->setFocus();
    // Everything is selected first, so the typed 4 and 5 replace the 5 already shown.
    intervalo->selectAll();
    Tecla(dlg, Qt::Key_4, "4");
    Tecla(dlg, Qt::Key_5, "5");
    // The keypad Enter: the typed value must be taken before the save reads the spin box.
    Tecla(dlg, Qt::Key_Enter);
  });
  EXPECT_EQ(Relido().AtualizaDados, "45");
  EXPECT_EQ(config_.AtualizaDados, "45");
  EXPECT_EQ(atualizacoes_, 2);
}

// "-5" and "0" both show "Desligada" and save "0"; "5000" shows "1440 min" and saves "1440".
TEST_F(DialogoConfiguracao, AnIntervalOffTheRangeOpensAtItsNearestEnd) {
  const struct {
    const char* arquivo;
    const char* mostrado;
    const char* salvo;
  } casos[] = {{"-5", "Desligada", "0"}, {"0", "Desligada", "0"}, {"5000", "1440 min", "1440"}};
  for (const auto& c : casos) {
    // Each pass replaces the database, rewrites the file and replaces the held attachment; the
    // previous pass's dialog was destroyed at the end of its pass.
    Prepara(kFiliais, QStringLiteral("AtualizaDados=%1\n").arg(c.arquivo));
    auto d = Cria();
    EXPECT_EQ(filho<QSpinBox>(d.get(), "spbAtualizaDados")->text(), c.mostrado) << c.arquivo;
    filho<QPushButton>(d.get(), "btnSalvarConf")->click();
    EXPECT_EQ(Relido().AtualizaDados, c.salvo) << c.arquivo;
  }
}

// A refresh at work, as the gadget's AposTrabalho: actions wait for its end.
struct AtualizacaoEmCurso {
  // Starts as at work, so the dialog's actions queue until termina().
  bool trabalhando = true;
  std::vector<std::function<void()>> pendentes;

  // The hook captures this, so the object must outlive every dialog given the hook.
  TFrmConfiguracao::AposAtualizacao gancho() {
    return [this](std::function<void()> acao) {
      // At work the action waits in the queue; otherwise it runs at once, as when no refresh is
      // going on.
      if (trabalhando)
        pendentes.push_back(std::move(acao));
      else
        acao();
    };
  }
  void termina() {
    trabalhando = false;
    // The queue is moved out before any action runs, and the moved-from vector is cleared because
    // its state is unspecified after a move.
    auto acoes = std::move(pendentes);
    pendentes.clear();
    for (auto& acao : acoes) acao();
  }
};

TEST_F(DialogoConfiguracao, OpensAtOnceDuringARefreshAndSavesAtItsEnd) {
  Prepara(kFiliais, "Empresa=04\nPeriodo=0\nAtualizaDados=5\n");
  const qint64 anexoAntes = Anexo();
  AtualizacaoEmCurso atualizacao;
  struct {
    QString filial;
    bool listaAtiva = true, periodoLido = false, esperou = false, cursorOcupado = false;
    bool desabilitado = false, nadaSalvo = false, semReconexao = false;
  } durante;
  {
    ModalDriver driver;
    driver.then<TFrmConfiguracao>([&](TFrmConfiguracao* dlg) {
      auto* empresas = filho<QComboBox>(dlg, "ppbEmpresas");
      durante.filial = empresas->currentText();
      durante.listaAtiva = empresas->isEnabled();
      // The interval comes from the file at once, even while the branch list is still loading.
      durante.periodoLido = filho<QSpinBox>(dlg, "spbAtualizaDados")->value() == 5;
      filho<QComboBox>(dlg, "ppbPeriodo")->setCurrentIndex(2);
      // With a refresh still at work, the save is queued: the dialog stays open and disabled under
      // a wait cursor.
      filho<QPushButton>(dlg, "btnSalvarConf")->click();
      durante.esperou = dlg->isVisible() && dlg->salvamentoPendente();
      durante.desabilitado = !dlg->isEnabled();
      durante.cursorOcupado = QApplication::overrideCursor() != nullptr &&
                              QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      durante.nadaSalvo = Relido().Periodo == "0" && atualizacoes_ == 0;
      durante.semReconexao = Anexo() == anexoAntes;
      // Runs the queued branch listing, then the queued save, which closes the dialog.
      atualizacao.termina();
      DeveTerFechado(dlg, "the save at the refresh's end did not close the dialog");
    });
    AbreConfiguracao(
        config_, conexao_, &host_, {{0, 0}, {0, 0, 355, 221}}, [this] { ++atualizacoes_; },
        atualizacao.gancho());
  }
  // While loading, the branch list shows this placeholder and is disabled.
  EXPECT_EQ(durante.filial, "Carregando filiais…");
  EXPECT_FALSE(durante.listaAtiva);
  EXPECT_TRUE(durante.periodoLido) << "the other settings show at once";
  EXPECT_TRUE(durante.esperou);
  EXPECT_TRUE(durante.desabilitado);
  EXPECT_TRUE(durante.cursorOcupado);
  EXPECT_TRUE(durante.nadaSalvo);
  EXPECT_TRUE(durante.semReconexao);

  // At the refresh's end: the branches listed, the file's branch selected,
  // the save done, the dialog closed and kept.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Once it has listed its branches, the dialog is kept for the next opening.
  ASSERT_NE(FrmConfiguracao(), nullptr);
  EXPECT_FALSE(FrmConfiguracao()->isVisible());
  EXPECT_TRUE(FrmConfiguracao()->isEnabled());
  EXPECT_EQ(filho<QComboBox>(FrmConfiguracao(), "ppbEmpresas")->count(), 3);
  EXPECT_EQ(Relido().Empresa, "04");
  EXPECT_EQ(Relido().Periodo, "2");
  EXPECT_EQ(atualizacoes_, 1);
  EXPECT_NE(Anexo(), anexoAntes);

  // Later openings during a refresh show the list at once; a save still waits.
  atualizacao.trabalhando = true;
  {
    ModalDriver driver;
    driver.then<TFrmConfiguracao>([&](TFrmConfiguracao* dlg) {
      EXPECT_EQ(filho<QComboBox>(dlg, "ppbEmpresas")->currentText(), "Filial Leste");
      filho<QPushButton>(dlg, "btnSalvarConf")->click();
      // Still inside the step, the save has not run yet.
      EXPECT_EQ(atualizacoes_, 1);
      atualizacao.termina();
      DeveTerFechado(dlg, "the save at the refresh's end did not close the dialog");
    });
    AbreConfiguracao(
        config_, conexao_, &host_, {{0, 0}, {0, 0, 355, 221}}, [this] { ++atualizacoes_; },
        atualizacao.gancho());
  }
  EXPECT_EQ(atualizacoes_, 2);
}

TEST_F(DialogoConfiguracao, ClosedOrFailingBeforeTheBranchesAreListedItIsNotKept) {
  Prepara(kFiliais, "Periodo=0\n");
  AtualizacaoEmCurso atualizacao;
  {
    ModalDriver driver;
    driver.then<TFrmConfiguracao>([&](TFrmConfiguracao* dlg) {
      Tecla(dlg, Qt::Key_Escape);
      DeveTerFechado(dlg, "Esc left the dialog open");
    });
    AbreConfiguracao(
        config_, conexao_, &host_, {{0, 0}, {0, 0, 355, 221}}, [] {}, atualizacao.gancho());
  }
  // A dialog closed before its branches were listed is not kept.
  EXPECT_EQ(FrmConfiguracao(), nullptr) << "closed before the list: made anew next time";
  // The queued listing must cope with its dialog already gone.
  atualizacao.termina();  // the listing it had asked for finds no dialog

  // The list fails at the refresh's end: the error, and the dialog closes.
  db_->exec("DROP TABLE FILIAIS");
  atualizacao.trabalhando = true;
  QString mensagem;
  {
    ModalDriver driver;
    driver
        .then<TFrmConfiguracao>([&](TFrmConfiguracao* dlg) {
          filho<QPushButton>(dlg, "btnSalvarConf")->click();
          // The failing listing opens its box while this step runs; the check the driver scheduled
          // before the step serves it from inside that nested modal loop.
          atualizacao.termina();
        })
        .then<QMessageBox>([&](QMessageBox* box) {
          mensagem = box->text();
          box->accept();
        });
    AbreConfiguracao(
        config_, conexao_, &host_, {{0, 0}, {0, 0, 355, 221}}, [this] { ++atualizacoes_; },
        atualizacao.gancho());
  }
  EXPECT_TRUE(mensagem.contains("FILIAIS")) << mensagem.toStdString();
  EXPECT_EQ(FrmConfiguracao(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The queued save never ran, so there was no refresh and the file keeps period 0.
  EXPECT_EQ(atualizacoes_, 0) << "nothing saved";
  EXPECT_EQ(Relido().Periodo, "0");
}

TEST_F(DialogoConfiguracao, APeriodOffTheListIsShownAsNoneAndKept) {
  // Period 4 is not one of the four list entries.
  Prepara(kFiliais, "Periodo=4\nDataInicial=01/01/2024\nDataFinal=31/03/2024\n");
  auto d = Cria();
  EXPECT_EQ(filho<QComboBox>(d.get(), "ppbPeriodo")->currentIndex(), -1);
  filho<QPushButton>(d.get(), "btnSalvarConf")->click();
  // With nothing selected the period is left as it was, so the 4 stays in the file.
  EXPECT_EQ(Relido().Periodo, "4");
}

TEST_F(DialogoConfiguracao, ReopeningShowsTheDialogAsLeftAndListsBranchesOnce) {
  Prepara(kFiliais, "Periodo=0\n");
  const GeometriaGadget geometria{{300, 40}, {0, 0, 355, 221}};
  TFrmConfiguracao* primeiro = nullptr;
  {
    ModalDriver driver;
    driver.then<TFrmConfiguracao>([&](TFrmConfiguracao* dlg) {
      primeiro = dlg;
      // 300 + (355 - 223) / 2 = 366 across, and the top at the panel's 40.
      EXPECT_EQ(dlg->pos(), QPoint(366, 40)) << "centred over the face, top at the panel";
      filho<QComboBox>(dlg, "ppbPeriodo")->setCurrentIndex(2);
      // Cancel leaves the edit on screen but writes nothing, in memory or in the file.
      filho<QPushButton>(dlg, "BtnCancelarConf")->click();
    });
    AbreConfiguracao(config_, conexao_, &host_, geometria, [this] { ++atualizacoes_; });
  }
  EXPECT_EQ(config_.Periodo, "0") << "cancel saves nothing";
  EXPECT_EQ(Relido().Periodo, "0");
  EXPECT_EQ(atualizacoes_, 0);

  // A new active branch added after the first opening; the kept dialog does not read it.
  db_->exec(
      "INSERT INTO FILIAIS (CODEMPRESA, NOMEEMPRESA, FILIALATIVA) VALUES ('05', 'Nova', 'S')");
  int periodo = -2;
  int empresas = 0;
  {
    ModalDriver driver;
    driver.then<TFrmConfiguracao>([&](TFrmConfiguracao* dlg) {
      // The same dialog object, reused as it was left.
      EXPECT_EQ(dlg, primeiro);
      periodo = filho<QComboBox>(dlg, "ppbPeriodo")->currentIndex();
      empresas = filho<QComboBox>(dlg, "ppbEmpresas")->count();
      filho<QPushButton>(dlg, "BtnCancelarConf")->click();
    });
    AbreConfiguracao(config_, conexao_, &host_, geometria, [this] { ++atualizacoes_; });
  }
  EXPECT_EQ(periodo, 2) << "the unsaved edit is still there";
  EXPECT_EQ(empresas, 3) << "the branch list is read once";
  EXPECT_EQ(FrmConfiguracao(), primeiro);
}

TEST_F(DialogoConfiguracao, ABranchListThatCannotBeReadIsReportedAndRetried) {
  // The setup SQL drops the table, so the branch look-up fails on the first opening.
  Prepara("DROP TABLE FILIAIS", "");
  QString mensagem, detalhes;
  {
    ModalDriver driver;
    driver.then<QMessageBox>([&](QMessageBox* box) {
      mensagem = box->text();
      detalhes = box->detailedText();
      box->accept();
    });
    // A box appears instead of the dialog, and the call returns after it.
    AbreConfiguracao(config_, conexao_, &host_, {{0, 0}, {0, 0, 355, 221}}, [] {});
  }
  // The table in the text, the statement in the details.
  EXPECT_TRUE(mensagem.contains("o banco não tem a tabela FILIAIS")) << mensagem.toStdString();
  EXPECT_TRUE(detalhes.contains("SELECT CODEMPRESA, NOMEEMPRESA FROM FILIAIS"))
      << detalhes.toStdString();
  EXPECT_EQ(FrmConfiguracao(), nullptr) << "no half-made dialog is kept";

  // The table is recreated with the four sample rows, so the next opening's look-up succeeds.
  db_->exec(
      "CREATE TABLE FILIAIS (CODEMPRESA VARCHAR(6) NOT NULL, NOMEEMPRESA VARCHAR(60),"
      " FILIALATIVA CHAR(1));" +
      QString(kFiliais));
  int empresas = 0;
  {
    ModalDriver driver;
    driver.then<TFrmConfiguracao>([&](TFrmConfiguracao* dlg) {
      empresas = filho<QComboBox>(dlg, "ppbEmpresas")->count();
      dlg->reject();
    });
    AbreConfiguracao(config_, conexao_, &host_, {{0, 0}, {0, 0, 355, 221}}, [] {});
  }
  EXPECT_EQ(empresas, 3) << "the next opening tries again";
}

TEST_F(DialogoConfiguracao, WithoutAConnectionTheErrorIsShown) {
  Prepara(kFiliais, "");
  // A connection that was never configured or connected: the opening fails before any dialog
  // exists.
  TConexao semBanco;  // never connected
  QString mensagem;
  {
    ModalDriver driver;
    driver.then<QMessageBox>([&](QMessageBox* box) {
      mensagem = box->text();
      box->accept();
    });
    AbreConfiguracao(config_, semBanco, &host_, {{0, 0}, {0, 0, 355, 221}}, [] {});
  }
  EXPECT_FALSE(mensagem.isEmpty());
  EXPECT_EQ(FrmConfiguracao(), nullptr);
}

// ---------------------------------------------------------------------------

// A function, not a global: a QPixmap, even a null one, needs the application.
InformacoesGadget Rentabilidade() {
  // Title, version, equivalence, description, and an empty image last.
  return {
      "Rentabilidade",
      "21.08ba",
      "Kontavix - Rotina PDV: Consulta da Rentabilidade de Pedidos",
      "Este gadget exibe o valor (R$) que está em inadimplência bem como a porcentagem que este "
      "valor representa perante o montante esperado.",
      {}};
}

class DialogoAbout : public ::testing::Test {
 protected:
  QApplication& app_ = app();  // before any widget
  QWidget host_;
};

TEST_F(DialogoAbout, ShowsTheGadgetsTextsInItsLayout) {
  const InformacoesGadget kRentabilidade = Rentabilidade();
  // Built directly, outside AbreAbout, to inspect its layout.
  TfrmAbout about(&host_);
  about.CarregaInformacoes(&kRentabilidade);
  // The fixed width of 380 is what the placement test below centres with.
  EXPECT_EQ(about.size(), QSize(380, 204));
  struct Rotulo {
    const char* nome;
    QRect geometria;
    QString texto;
  };
  const Rotulo rotulos[] = {
      {"lblTitulo", {75, 15, 288, 32}, kRentabilidade.Titulo},
      {"lblVer", {5, 61, 76, 15}, "Versão:"},
      {"lblVersao", {85, 61, 290, 15}, kRentabilidade.Versao},
      {"lblRC", {5, 82, 76, 15}, "Equivalência:"},
      {"lblRelCons", {85, 82, 290, 15}, kRentabilidade.RelCons},
      {"lblDesc", {5, 103, 76, 15}, "Descrição:"},
      {"txtDescricao", {87, 103, 286, 62}, kRentabilidade.Descricao},
  };
  for (const auto& r : rotulos) {
    auto* label = filho<QLabel>(&about, r.nome);
    if (label == nullptr) continue;
    EXPECT_EQ(label->geometry(), r.geometria) << r.nome;
    EXPECT_EQ(label->text(), r.texto) << r.nome;
  }
  // The one-line texts must fit their labels' widths in the labels' own font.
  for (const char* nome : {"lblTitulo", "lblVer", "lblVersao", "lblRC", "lblRelCons", "lblDesc"}) {
    const QLabel* label = filho<QLabel>(&about, nome);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << nome << ": the one-line text must not be cut";
  }
  EXPECT_TRUE(filho<QLabel>(&about, "txtDescricao")->wordWrap());
  EXPECT_EQ(filho<QWidget>(&about, "imgIcone")->geometry(), QRect(17, 4, 55, 55));
  EXPECT_EQ(filho<QWidget>(&about, "imgLogo")->geometry(), QRect(320, 176, 53, 17));
  auto* ok = filho<QPushButton>(&about, "btnOk");
  EXPECT_EQ(ok->geometry(), QRect(150, 173, 80, 22));
  EXPECT_EQ(ok->text(), "OK");

  // An absent gadget changes nothing; empty texts show as empty.
  about.CarregaInformacoes(nullptr);
  EXPECT_EQ(filho<QLabel>(&about, "lblTitulo")->text(), "Rentabilidade");
  InformacoesGadget vazio{"Velmoor Gadgets", "17.04bb", "", "", {}};
  // Empty strings overwrite the earlier texts with empty ones.
  about.CarregaInformacoes(&vazio);
  EXPECT_EQ(filho<QLabel>(&about, "lblRelCons")->text(), "");
  EXPECT_EQ(filho<QLabel>(&about, "txtDescricao")->text(), "");
}

TEST_F(DialogoAbout, OpensTwiceAlikeAndStaysOnScreenAtTheLeftEdge) {
  const QRect tela = QGuiApplication::primaryScreen()->geometry();
  struct Abertura {
    QPoint pos;
    QString titulo;
    bool focoNoOk = false;
    TfrmAbout* dialogo = nullptr;
  };
  // The step fills `a` and closes the box with OK, so each opening returns only once the box is
  // gone.
  auto abre = [&](const GeometriaGadget& geometria) {
    Abertura a;
    ModalDriver driver;
    driver.then<TfrmAbout>([&](TfrmAbout* dlg) {
      a.pos = dlg->pos();
      a.titulo = filho<QLabel>(dlg, "lblTitulo")->text();
      a.focoNoOk = dlg->focusWidget() == filho<QPushButton>(dlg, "btnOk");
      a.dialogo = dlg;
      filho<QPushButton>(dlg, "btnOk")->click();
    });
    AbreAbout(&host_, Rentabilidade(), geometria);
    return a;
  };
  // The panel at the screen's left edge: 380 over a 355 face would overhang.
  const GeometriaGadget naBorda{{tela.x(), tela.y() + 30}, {0, 0, 355, 221}};
  const Abertura primeira = abre(naBorda);
  const Abertura segunda = abre(naBorda);
  // Centred, the box would start 12.5 pixels left of the screen, so it is held at the screen's
  // left edge.
  EXPECT_EQ(primeira.pos, QPoint(tela.x(), tela.y() + 30));
  EXPECT_EQ(segunda.pos, primeira.pos);
  EXPECT_EQ(primeira.titulo, "Rentabilidade");
  EXPECT_EQ(segunda.titulo, "Rentabilidade");
  EXPECT_TRUE(primeira.focoNoOk);
  EXPECT_EQ(segunda.dialogo, primeira.dialogo) << "one box, reused";
  EXPECT_EQ(frmAbout(), primeira.dialogo);

  const Abertura meio = abre({{tela.x() + 200, tela.y() + 30}, {0, 0, 355, 221}});
  // 200 + (355 - 380) / 2 = 187.5, which is placed at 188, the even neighbour.
  EXPECT_EQ(meio.pos, QPoint(tela.x() + 188, tela.y() + 30)) << "12.5 to the left, to even";
}

}  // namespace
}  // namespace margivo
