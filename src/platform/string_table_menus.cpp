// Symbolic keys, and the texts of the menu bar and of the dialog resources.
//
// French mnemonics are unique within each menu and each dialog (or dialog tab); accelerator
// texts after the tab are kept as they are (they name the keys the program listens to), though
// menus show an item's key from its shortcut, in the words of Qt's own translation.
#include "platform/string_table.h"

namespace i18n {
namespace {

// Symbolic keys such as "BTN_CANCEL" cannot be shown as they are, so each row gives its English
// text explicitly. addRows stores "Cancel" and "Annuler" under "BTN_CANCEL" and never shows the
// key itself. Every row here has both texts, so every symbolic key appears in both maps. The array
// holds only pointers to string literals, so the table built from it copies the texts into its own
// strings and does not depend on these rows staying alive. As the first area added, these keys
// come first in keys().
constexpr TextRow kSymbolicRows[] = {
    {"BTN_OK", "OK", "OK"},
    {"BTN_CANCEL", "Cancel", "Annuler"},
    {"BTN_CLOSE", "Close", "Fermer"},
    {"BTN_SAVE", "Save", "Enregistrer"},
    {"BTN_DELETE", "Delete", "Supprimer"},
    {"BTN_ADD", "Add", "Ajouter"},
    {"BTN_EDIT", "Edit", "Modifier"},
    {"BTN_REMOVE", "Remove", "Retirer"},
    {"BTN_YES", "Yes", "Oui"},
    {"BTN_NO", "No", "Non"},
    {"BTN_BROWSE", "Browse...", "Parcourir..."},
    {"LANG_ENGLISH", "English", "Anglais"},
    {"LANG_FRENCH", "French", "Français"},
    // The singular of the counts the program speaks; the plural is the English key (see
    // countText in localization.h).
    {"ONE_FILE_LOADED", "file loaded", "fichier chargé"},
    {"ONE_FILE_PASTED", "file pasted", "fichier collé"},
    {"ONE_REMOVED", "removed", "élément retiré"},
    {"ONE_RESULT", "result", "résultat"},
    {"ONE_MORE_LOADED", "more loaded", "résultat supplémentaire chargé"},
};

// English is null in every row, so each key is its own English text, with its "&" mnemonic and its
// "\t" accelerator included. The French text keeps the accelerator after the tab unchanged, e.g.
// "&Stop\tV" → "&Arrêter\tV". Two rows leave French null. "MIDI playback settings (BASSMIDI):"
// takes both its texts from the rewordings added later. "Preparing download..." then has no French
// entry, so the French UI shows the English. Rows keyed by the k*Hint constants use the same
// pointers the dialog code passes, so the key text matches exactly.
constexpr TextRow kRows[] = {
    // File menu
    {"&File", nullptr, "&Fichier"},
    {"&Open...\tCtrl+O", nullptr, "&Ouvrir...\tCtrl+O"},
    {"Add &Folder...\tCtrl+Shift+O", nullptr, "Ajouter un &dossier...\tCtrl+Shift+O"},
    {"&Playlist...\tCtrl+P", nullptr, "&Liste de lecture...\tCtrl+P"},
    {"Open &URL...\tCtrl+U", nullptr, "Ouvrir une &URL...\tCtrl+U"},
    {"Paste from clip&board\tCtrl+V", nullptr, "&Coller depuis le presse-papiers\tCtrl+V"},
    {"&YouTube...\tCtrl+Y", nullptr, "&YouTube...\tCtrl+Y"},
    {"&Radio...\tCtrl+R", nullptr, "&Radio...\tCtrl+R"},
    {"&Add Stream to Favorites...\tCtrl+D", nullptr, "&Ajouter le flux aux favoris...\tCtrl+D"},
    {"&Podcasts...\tCtrl+Shift+P", nullptr, "&Podcasts...\tCtrl+Shift+P"},
    {"&Schedule...\tCtrl+S", nullptr, "Pla&nificateur...\tCtrl+S"},
    {"Song &History...\tCtrl+Shift+H", nullptr, "&Historique des titres...\tCtrl+Shift+H"},
    {"Recent &Files", nullptr, "&Fichiers récents"},
    {"(Empty)", nullptr, "(Vide)"},
    {"&Hide to Tray\tCtrl+H", nullptr, "&Masquer dans la zone de notification\tCtrl+H"},
    {"O&ptions...\tCtrl+,", nullptr, "Op&tions...\tCtrl+,"},
    {"E&xit\tAlt+F4", nullptr, "&Quitter\tAlt+F4"},
    // Playback menu
    {"&Playback", nullptr, "&Lecture"},
    {"&Play\tX", nullptr, "&Lire\tX"},
    {"Pa&use\tC", nullptr, "&Pause\tC"},
    {"Play/Pause\tSpace", nullptr, "Lecture/Pause\tSpace"},
    {"&Stop\tV", nullptr, "&Arrêter\tV"},
    {"P&revious\tZ", nullptr, "Pré&cédent\tZ"},
    {"&Next\tB", nullptr, "&Suivant\tB"},
    {"S&huffle\tH", nullptr, "Lecture aléat&oire\tH"},
    {"R&epeat\tE", nullptr, "&Répétition\tE"},
    {"Seek &Backward\tLeft", nullptr, "R&eculer\tLeft"},
    {"Seek &Forward\tRight", nullptr, "A&vancer\tRight"},
    {"&Beginning\tHome", nullptr, "&Début\tHome"},
    {"&Jump to Time...\tJ", nullptr, "Aller à la pos&ition...\tJ"},
    {"Volume &Up\tUp", nullptr, "A&ugmenter le volume\tUp"},
    {"Volume &Down\tDown", nullptr, "&Baisser le volume\tDown"},
    {"Speak &Elapsed\tCtrl+Shift+E", nullptr, "Annoncer le te&mps écoulé\tCtrl+Shift+E"},
    {"Speak &Remaining\tCtrl+Shift+R", nullptr, "Annoncer le temps resta&nt\tCtrl+Shift+R"},
    {"Speak &Total\tCtrl+Shift+T", nullptr, "Annoncer la durée &totale\tCtrl+Shift+T"},
    // Video menu
    {"&Video", nullptr, "&Vidéo"},
    {"&Fullscreen\tF11", nullptr, "&Plein écran\tF11"},
    {"Cycle &Subtitles", nullptr, "Changer de &sous-titres"},
    {"&Load Subtitle File...", nullptr, "&Charger un fichier de sous-titres..."},
    {"Subtitles &Off", nullptr, "&Désactiver les sous-titres"},
    {"Cycle &Audio Track", nullptr, "Changer de piste &audio"},
    {"Cycle Aspect &Ratio", nullptr, "Changer de &format d'image"},
    {"Take Scr&eenshot", nullptr, "Faire une captur&e d'écran"},
    // Help menu
    {"&Help", nullptr, "&Aide"},
    {"&Readme", nullptr, "&Lisez-moi"},
    {"Check for &Updates...", nullptr, "Rechercher des mises à &jour..."},
    {"&Loaded Plugins...", nullptr, "Modules &chargés..."},
    // The Help menu item of the YouTube test: the message boxes use the key without the
    // mnemonic, the menu resource this one.
    {"&Test YouTube playback", nullptr, "&Tester la lecture YouTube"},
    // Options dialog, YouTube tab
    {"...", nullptr, "..."},
    {"&yt-dlp path:", nullptr, "Chemin de &yt-dlp :"},
    {"YouTube Data &API key (optional, enables search):", nullptr,
     "Clé d'&API YouTube Data (facultative, active la recherche) :"},
    {kApiKeyConsoleHint, nullptr,
     "Obtenez une clé d'API gratuite sur console.cloud.google.com (YouTube Data API v3)."},
    {"Without API key, yt-dlp will be used for search (slower).", nullptr,
     "Sans clé d'API, la recherche passe par yt-dlp (plus lent)."},
    // Options dialog, SoundTouch tab
    {"SoundTouch settings (changes apply on next file load):", nullptr,
     "Réglages de SoundTouch (appliqués au prochain chargement de fichier) :"},
    {"&Anti-alias filter", nullptr, "Filtre &anticrénelage"},
    {"AA filter &length:", nullptr, "&Longueur du filtre anticrénelage :"},
    {"&Quick algorithm (lower quality, less CPU)", nullptr,
     "Algorithme &rapide (qualité moindre, moins de calcul)"},
    {"&Prevent click (reduces artifacts)", nullptr, "Anti-&clic (réduit les artefacts)"},
    {"&Interpolation:", nullptr, "&Interpolation :"},
    {"&Sequence (ms):", nullptr, "&Séquence (ms) :"},
    {"See&k window:", nullptr, "&Fenêtre de recherche :"},
    {"&Overlap:", nullptr, "Che&vauchement :"},
    {"(0 = automatic for Sequence/Seek window)", nullptr,
     "(0 = automatique pour Séquence et Fenêtre de recherche)"},
    // Options dialog, Speedy tab
    {"Google Speedy algorithm settings:", nullptr, "Réglages de l'algorithme Google Speedy :"},
    {"Speedy uses nonlinear speedup optimized for speech.", nullptr,
     "Speedy accélère de façon non linéaire, une méthode adaptée à la parole."},
    {"It compresses vowels more than consonants for clarity.", nullptr,
     "Il raccourcit les voyelles plus que les consonnes pour rester intelligible."},
    {"&Enable nonlinear speedup (recommended for speech)", nullptr,
     "&Activer l'accélération non linéaire (recommandé pour la parole)"},
    // Options dialog, Signalsmith tab
    {"Signalsmith Stretch settings (changes apply on next file load):", nullptr,
     "Réglages de Signalsmith Stretch (appliqués au prochain chargement de fichier) :"},
    {"&Quality preset:", nullptr, "Préréglage de &qualité :"},
    {"&Tonality limit (Hz, 0 = auto):", nullptr, "&Limite de tonalité (Hz, 0 = auto) :"},
    {"Higher tonality limits preserve more harmonics during pitch shift.", nullptr,
     "Une limite de tonalité plus haute préserve plus d'harmoniques quand la hauteur change."},
    {"Use 0 for automatic, or 4000-8000 for speech, 8000-16000 for music.", nullptr,
     "0 pour automatique, ou 4000-8000 pour la parole, 8000-16000 pour la musique."},
    // Options dialog, MIDI tab
    {"MIDI playback settings (BASSMIDI):", nullptr, nullptr},
    {"&SoundFont (.sf2/.sf3):", nullptr, "Banque de &sons SoundFont (.sf2/.sf3) :"},
    {"Ma&x voices (polyphony):", nullptr, "Nombre ma&ximal de voix (polyphonie) :"},
    {"(1-1000, default 128)", nullptr, "(1-1000, 128 par défaut)"},
    {"Use s&inc interpolation (higher quality, more CPU)", nullptr,
     "Interpolation s&inc (meilleure qualité, plus de calcul)"},
    // Buttons
    {"OK", nullptr, "OK"},
    {"Cancel", nullptr, "Annuler"},
    {"Close", nullptr, "Fermer"},
    // Assign Global Hotkey dialog
    {"Assign Global Hotkey", nullptr, "Attribuer un raccourci global"},
    {"&Action:", nullptr, "&Action :"},
    {"&Hotkey:", nullptr, "&Raccourci :"},
    // Open URL, Jump to Time, Save Effect Preset dialogs
    {"Open URL", nullptr, "Ouvrir une URL"},
    {"Enter stream &URL (http/https):", nullptr, "Saisissez l'&URL du flux (http/https) :"},
    {"Jump to Time", nullptr, "Aller à la position"},
    {"Enter &time (mm:ss or hh:mm:ss):", nullptr,
     "Saisissez la &position (mm:ss ou hh:mm:ss) :"},
    {"Save Effect Preset", nullptr, "Enregistrer un préréglage d'effets"},
    {"Preset &name:", nullptr, "&Nom du préréglage :"},
    // YouTube dialog
    {"&Search or paste URL:", nullptr, "&Rechercher ou coller une URL :"},
    {"&Results:", nullptr, "Ré&sultats :"},
    {"&Load More", nullptr, "Charger la s&uite"},
    // Bookmarks dialog
    {"Bookmarks", nullptr, "Signets"},
    {"&Show:", nullptr, "&Afficher :"},
    {"Enter = jump, Delete = remove, Escape = close", nullptr,
     "Entrée = aller au signet, Suppr = supprimer, Échap = fermer"},
    // Song History dialog
    {"Recent songs captured from stream metadata (Ctrl+C to copy):", nullptr,
     "Titres récents relevés dans les métadonnées des flux (Ctrl+C pour copier) :"},
    {"&Copy", nullptr, "&Copier"},
    {"C&lear", nullptr, "&Effacer"},
    // Internet Radio dialog
    {"Internet Radio", nullptr, "Radio Internet"},
    {"Enter = play, Delete = remove, Escape = close", nullptr,
     "Entrée = lire, Suppr = supprimer, Échap = fermer"},
    {"&Import...", nullptr, "&Importer..."},
    {"&Export...", nullptr, "E&xporter..."},
    {"&Source:", nullptr, "&Source :"},
    {"&Search", nullptr, "&Rechercher"},
    {"Co&untry:", nullptr, "&Pays :"},
    {"Search &for:", nullptr, "Rec&hercher :"},
    {"(Any)", nullptr, "(Tous)"},
    {"S&tations:", nullptr, "Sta&tions :"},
    {"Enter = play, Escape = close", nullptr, "Entrée = lire, Échap = fermer"},
    {"Add to &Favorites", nullptr, "Ajouter aux &favoris"},
    {"Playlist Files", nullptr, "Listes de lecture"},
    {"M3U Playlists", nullptr, "Listes de lecture M3U"},
    {"PLS Playlists", nullptr, "Listes de lecture PLS"},
    {"M3U Playlist", nullptr, "Liste de lecture M3U"},
    {"All Files (*.*)", nullptr, "Tous les fichiers (*.*)"},
    // Add Radio Station dialog
    {"Add Radio Station", nullptr, "Ajouter une station de radio"},
    {"Station &name:", nullptr, "&Nom de la station :"},
    {"Stream &URL:", nullptr, "&URL du flux :"},
    {kStationUrlExampleHint, nullptr, "(par exemple http://stream.example.com:8000/live)"},
    // Scheduler and event dialogs
    {"Scheduler", nullptr, "Planificateur"},
    {"Scheduled events (Enter = toggle, Delete = remove, Escape = close):", nullptr,
     "Événements planifiés (Entrée = activer ou désactiver, Suppr = supprimer, Échap = "
     "fermer) :"},
    {"&Name:", nullptr, "&Nom :"},
    {"&File:", nullptr, "&Fichier :"},
    {"Ra&dio:", nullptr, "&Radio :"},
    {"&Date:", nullptr, "&Date :"},
    {"&Time:", nullptr, "&Heure :"},
    {"&Repeat:", nullptr, "Ré&pétition :"},
    {"D&uration:", nullptr, "D&urée :"},
    {"minutes (0 = no limit)", nullptr, "minutes (0 = sans limite)"},
    {"S&top:", nullptr, "Arrê&t :"},
    {"&Enabled", nullptr, "A&ctivé"},
    // Tag window, Playlist Manager
    {"Tag", nullptr, "Étiquette"},
    {"Playlist Manager", nullptr, "Gestionnaire de liste de lecture"},
    {"&Playlist:", nullptr, "&Liste de lecture :"},
    {"&Save...", nullptr, "&Enregistrer..."},
    {"Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close",
     nullptr,
     "Alt+Haut/Bas : déplacer  |  Suppr : retirer  |  Entrée : lire  |  Ctrl+V : coller  |  "
     "Échap : fermer"},
    // Podcasts dialog
    {"Podcasts", nullptr, "Podcasts"},
    {"&Subscriptions:", nullptr, "&Abonnements :"},
    {"&Episodes:", nullptr, "É&pisodes :"},
    {"Enter = load/play, Delete = unsubscribe, F5 = refresh, Escape = close", nullptr,
     "Entrée = charger ou lire, Suppr = se désabonner, F5 = actualiser, Échap = fermer"},
    {"Download &All", nullptr, "&Tout télécharger"},
    {"&Export OPML...", nullptr, "E&xporter en OPML..."},
    {"&Refresh", nullptr, "Actualise&r"},
    {"&Search iTunes:", nullptr, "Recherche &iTunes :"},
    {"Enter = preview, Escape = close", nullptr, "Entrée = aperçu, Échap = fermer"},
    {"S&ubscribe", nullptr, "S'&abonner"},
    {"&Import OPML...", nullptr, "Importer un fichier &OPML..."},
    {"&Add URL...", nullptr, "Ajouter une &URL..."},
    // Add Podcast dialog
    {"Feed &URL:", nullptr, "&URL du flux :"},
    {kFeedUrlExampleHint, nullptr, "(par exemple https://example.com/podcast/feed.xml)"},
    {"&Username:", nullptr, "&Nom d'utilisateur :"},
    {"&Password:", nullptr, "&Mot de passe :"},
    {"(Leave blank if feed doesn't require authentication)", nullptr,
     "(Laissez vide si le flux ne demande pas d'authentification)"},
    // Update progress dialog
    {"Downloading Update", nullptr, "Téléchargement de la mise à jour"},
    {"Preparing download...", nullptr, nullptr},
};

}  // namespace

// Returns a span over the constexpr array, so the table is read in place without a copy.
// buildStringTable reads this area before all the others.
std::span<const TextRow> symbolicTexts() { return kSymbolicRows; }

// These rows are added after the message and option rows. A key also listed there keeps its
// earlier position in keys() but takes the text of this row, since a later add replaces an earlier
// one.
std::span<const TextRow> menuAndDialogTexts() { return kRows; }

}  // namespace i18n
