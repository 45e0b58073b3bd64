/*
 * Holds a fixed table of message box titles and button captions, one row per language, and picks a
 * row by number or by that number's text. The text form trims blanks, parses what is left as a
 * decimal integer and hands it to the numeric form, which checks the range. Language files refer
 * to rows by position, so reordering or inserting rows changes the language those files get; a new
 * one belongs at the end, with kMessageSetCount raised to match. The strings of a row follow the
 * member order of MessageSet, and two swapped captions would still compile.
 */
#include "config/message_sets.h"

#include <charconv>

namespace vellora {

namespace {

// clang-format off
const MessageSet kSets[kMessageSetCount] = {
    {"English", "Warning", "Error", "Information", "Confirm",
     "&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help", "&Close"},
    {"Deutsch", "Warnung", "Fehler", "Information", "Bestätigen",
     "&Ja", "&Nein", "OK", "Abbrechen", "&Abbrechen", "&Wiederholen", "&Ignorieren", "&Alle", "N&ein für alle", "Ja für &alle", "&Hilfe", "&Schließen"},
    {"Français", "Avertissement", "Erreur", "Information", "Confirmation",
     "&Oui", "&Non", "OK", "Annuler", "&Abandonner", "&Réessayer", "&Ignorer", "&Tous", "N&on à tout", "Oui à &tout", "&Aide", "&Fermer"},
    {"Polski", "Ostrzeżenie", "Błąd", "Informacja", "Potwierdzenie",
     "&Tak", "&Nie", "OK", "Anuluj", "&Przerwij", "&Ponów", "&Ignoruj", "&Wszystkie", "N&ie dla wszystkich", "Tak dla &wszystkich", "Pomo&c", "&Zamknij"},
    {"Español", "Advertencia", "Error", "Información", "Confirmar",
     "&Sí", "&No", "Aceptar", "Cancelar", "&Anular", "&Reintentar", "&Omitir", "&Todos", "N&o a todo", "Sí a &todo", "A&yuda", "&Cerrar"},
    {"Italiano", "Avviso", "Errore", "Informazione", "Conferma",
     "&Sì", "&No", "OK", "Annulla", "&Interrompi", "&Riprova", "I&gnora", "&Tutti", "N&o a tutti", "Sì a &tutti", "&Guida", "&Chiudi"},
    {"Português", "Aviso", "Erro", "Informação", "Confirmar",
     "&Sim", "&Não", "OK", "Cancelar", "&Anular", "&Repetir", "&Ignorar", "&Todos", "N&ão para todos", "Sim para &todos", "Aj&uda", "&Fechar"},
    {"Nederlands", "Waarschuwing", "Fout", "Informatie", "Bevestigen",
     "&Ja", "&Nee", "OK", "Annuleren", "&Afbreken", "&Opnieuw", "&Negeren", "A&lle", "N&ee op alles", "Ja op &alles", "&Help", "&Sluiten"},
    {"Čeština", "Upozornění", "Chyba", "Informace", "Potvrzení",
     "&Ano", "&Ne", "OK", "Storno", "&Přerušit", "&Opakovat", "&Ignorovat", "&Vše", "N&e pro vše", "Ano pro &vše", "Nápo&věda", "&Zavřít"},
    {"Slovenčina", "Upozornenie", "Chyba", "Informácia", "Potvrdenie",
     "Án&o", "&Nie", "OK", "Zrušiť", "&Prerušiť", "&Opakovať", "&Ignorovať", "&Všetky", "N&ie pre všetky", "Áno pre &všetky", "Pomo&cník", "&Zavrieť"},
    {"Magyar", "Figyelmeztetés", "Hiba", "Információ", "Megerősítés",
     "&Igen", "&Nem", "OK", "Mégse", "&Megszakítás", "Ú&jra", "&Kihagyás", "&Mind", "Egyiket &sem", "Mindet &igen", "&Súgó", "&Bezárás"},
    {"Svenska", "Varning", "Fel", "Information", "Bekräfta",
     "&Ja", "&Nej", "OK", "Avbryt", "&Avbryt", "&Försök igen", "&Ignorera", "A&lla", "N&ej till alla", "Ja till &alla", "&Hjälp", "&Stäng"},
    {"Dansk", "Advarsel", "Fejl", "Information", "Bekræft",
     "&Ja", "&Nej", "OK", "Annuller", "&Afbryd", "&Prøv igen", "&Ignorer", "A&lle", "N&ej til alle", "Ja til &alle", "&Hjælp", "&Luk"},
    {"Norsk", "Advarsel", "Feil", "Informasjon", "Bekreft",
     "&Ja", "&Nei", "OK", "Avbryt", "&Avbryt", "&Prøv igjen", "&Ignorer", "A&lle", "N&ei til alle", "Ja til &alle", "&Hjelp", "&Lukk"},
    {"Suomi", "Varoitus", "Virhe", "Tiedote", "Vahvista",
     "&Kyllä", "&Ei", "OK", "Peruuta", "&Keskeytä", "&Yritä uudelleen", "&Ohita", "K&aikki", "E&i kaikkiin", "Kyllä &kaikkiin", "&Ohje", "&Sulje"},
    {"Русский", "Предупреждение", "Ошибка", "Информация", "Подтверждение",
     "&Да", "&Нет", "OK", "Отмена", "&Прервать", "П&овторить", "П&ропустить", "&Все", "Н&ет для всех", "Да для &всех", "&Справка", "&Закрыть"},
    {"Українська", "Попередження", "Помилка", "Інформація", "Підтвердження",
     "&Так", "&Ні", "OK", "Скасувати", "&Перервати", "П&овторити", "П&ропустити", "&Усі", "Н&і для всіх", "Так для &всіх", "&Довідка", "&Закрити"},
    {"Türkçe", "Uyarı", "Hata", "Bilgi", "Onay",
     "&Evet", "&Hayır", "Tamam", "İptal", "&Durdur", "&Yeniden dene", "&Yoksay", "&Tümü", "Tümüne h&ayır", "Tümüne &evet", "&Yardım", "&Kapat"},
    {"Ελληνικά", "Προειδοποίηση", "Σφάλμα", "Πληροφορίες", "Επιβεβαίωση",
     "&Ναι", "Ό&χι", "OK", "Άκυρο", "&Διακοπή", "&Επανάληψη", "&Παράβλεψη", "Ό&λα", "Όχι σε ό&λα", "Ναι σε ό&λα", "&Βοήθεια", "&Κλείσιμο"},
    {"Română", "Avertisment", "Eroare", "Informație", "Confirmare",
     "&Da", "&Nu", "OK", "Anulare", "&Abandon", "&Reîncercare", "&Ignorare", "&Toate", "N&u la toate", "Da la &toate", "A&jutor", "În&chide"},
    {"Hrvatski", "Upozorenje", "Pogreška", "Informacija", "Potvrda",
     "&Da", "&Ne", "U redu", "Odustani", "&Prekini", "&Pokušaj ponovno", "&Zanemari", "&Sve", "N&e za sve", "Da za &sve", "&Pomoć", "&Zatvori"},
};
// clang-format on

} // namespace

// The reference points into a constant table of string literals, so it stays valid while the
// program runs and callers need no copy.
const MessageSet &messageSet(int number)
{
    // Both bounds are tested before the table is indexed, since numbers count from 1 and rows from
    // 0: 1 gives row 0, 21 gives row 20, while 0, -3 and 22 fall back to English.
    return number >= 1 && number <= kMessageSetCount ? kSets[number - 1] : kSets[0];
}

// " 2\r" is trimmed to "2" and gives Deutsch; "2x" and an empty text give English through the
// parse check, "99" through the range check.
const MessageSet &messageSetFromConstant(std::string_view constant)
{
    // The emptiness test must come first, because front() and back() are undefined on an empty
    // view. Only the local view shrinks; the caller's text is untouched.
    while (!constant.empty() && (constant.front() == ' ' || constant.front() == '\t'))
        constant.remove_prefix(1);
    // A carriage return can be left at the end of a line with CR LF line ends, so it is dropped
    // here but not at the front.
    while (!constant.empty() && (constant.back() == ' ' || constant.back() == '\t' || constant.back() == '\r'))
        constant.remove_suffix(1);
    int number = 0;
    // from_chars skips no leading blanks, which is why they are trimmed first. It takes an
    // explicit end, so the view needs no closing NUL.
    const auto [end, error] = std::from_chars(constant.data(), constant.data() + constant.size(), number);
    // The error covers text without a leading number and numbers too large for int; the end test
    // covers leftovers, as in "7 b", where parsing stops after the 7.
    if (error != std::errc() || end != constant.data() + constant.size())
        return kSets[0];
    return messageSet(number);
}

} // namespace vellora
