<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: kormel-obstacle [-h | --help] [--version] [Qt&apos;s options...]

Kormel obstacle detection system: a simulator of a car&apos;s acoustic parking
warning, in a window of the desktop session (X11 or Wayland), heard through
PulseAudio or PipeWire&apos;s pipewire-pulse.

Options:
  -h, --help  show this help and exit
  --version   show the program&apos;s name and version and exit

Qt&apos;s own options (-platform, -style, ...) are passed to Qt.
</source>
        <extracomment>The answer to --help. The program&apos;s name, the options and the names of X11, Wayland, PulseAudio and PipeWire stay as they are; the manual page is written from the English one.</extracomment>
        <translation>Utilisation : kormel-obstacle [-h | --help] [--version] [options de Qt...]

Système de détection d&apos;obstacles Kormel : simulateur de l&apos;aide acoustique au
stationnement d&apos;une voiture, dans une fenêtre de la session de bureau (X11 ou
Wayland), à écouter avec PulseAudio ou avec pipewire-pulse de PipeWire.

Options :
  -h, --help  afficher cette aide et quitter
  --version   afficher le nom et la version du programme et quitter

Les options propres à Qt (-platform, -style, ...) sont transmises à Qt.
</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos; (try --help)</source>
        <extracomment>After the program&apos;s name on standard error. %1 is the option as the user typed it.</extracomment>
        <translation>option inconnue «&#xa0;%1&#xa0;» (voir --help)</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos; (try --help)</source>
        <extracomment>After the program&apos;s name on standard error. %1 is what the user typed, such as a file name.</extracomment>
        <translation>argument inattendu «&#xa0;%1&#xa0;» (voir --help)</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value (try --help)</source>
        <extracomment>After the program&apos;s name on standard error. %1 is one of Qt&apos;s options, such as -style.</extracomment>
        <translation>l&apos;option «&#xa0;%1&#xa0;» demande une valeur (voir --help)</translation>
    </message>
    <message>
        <source>no display: start it in a desktop session (X11 or Wayland), or set DISPLAY or WAYLAND_DISPLAY to the display to show it on</source>
        <extracomment>After the program&apos;s name on standard error, started where there is no desktop session. DISPLAY and WAYLAND_DISPLAY are the names of environment variables.</extracomment>
        <translation>aucun affichage&#xa0;: lancez le programme dans une session de bureau (X11 ou Wayland), ou indiquez dans DISPLAY ou WAYLAND_DISPLAY l&apos;affichage où il doit s&apos;ouvrir</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Sound file:</source>
        <extracomment>The caption before the list of warning sounds (a narrow box).</extracomment>
        <translation>Fichier son&#xa0;:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <extracomment>The button that opens a file dialog to add a warning sound to the list (a narrow button).</extracomment>
        <translation>Parcourir...</translation>
    </message>
    <message>
        <source>Obstacle position</source>
        <extracomment>What a screen reader calls the drawing area where the user drags the obstacle around the car.</extracomment>
        <translation>Position de l&apos;obstacle</translation>
    </message>
    <message>
        <source>Distance from obstacle :</source>
        <extracomment>The caption before the readout of the gap between obstacle and car.</extracomment>
        <translation>Distance de l&apos;obstacle&#xa0;:</translation>
    </message>
    <message>
        <source>mm</source>
        <extracomment>The unit after the distance readout.</extracomment>
        <translation>mm</translation>
    </message>
    <message>
        <source>Exit</source>
        <extracomment>The button that ends the program at once (a narrow button).</extracomment>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Left - Right balance :</source>
        <extracomment>The caption before the readout of where the obstacle is across the car&apos;s width, in percent.</extracomment>
        <translation>Balance gauche - droite&#xa0;:</translation>
    </message>
    <message>
        <source>Front - Rear flag :</source>
        <extracomment>The caption before the zone readout: whether the obstacle is in front of, behind or beside the car.</extracomment>
        <translation>Avant - arrière&#xa0;:</translation>
    </message>
    <message>
        <source>Test Sound</source>
        <extracomment>A button that plays the chosen warning sound once (never shown).</extracomment>
        <translation>Tester le son</translation>
    </message>
    <message>
        <source>Sound Card Settings</source>
        <extracomment>The frame round the two lists of sound cards.</extracomment>
        <translation>Réglages des cartes son</translation>
    </message>
    <message>
        <source>Front Sound Card</source>
        <extracomment>The caption before the list of the sound card that warns of an obstacle in front of the car.</extracomment>
        <translation>Carte son avant</translation>
    </message>
    <message>
        <source>Rear Sound Card</source>
        <extracomment>The caption before the list of the sound card that warns of an obstacle behind the car.</extracomment>
        <translation>Carte son arrière</translation>
    </message>
    <message>
        <source>%1 mm</source>
        <extracomment>For a screen reader: %1 is the distance readout, the gap between obstacle and car.</extracomment>
        <translation>%1 mm</translation>
    </message>
    <message>
        <source>balance %1</source>
        <extracomment>For a screen reader: %1 is the balance readout in percent, such as 35%.</extracomment>
        <translation>balance %1</translation>
    </message>
    <message>
        <source>Load a Wav Sound File</source>
        <extracomment>The title of the file dialog that adds a warning sound.</extracomment>
        <translation>Charger un fichier son WAV</translation>
    </message>
    <message>
        <source>Microsoft Wave (*.wav)</source>
        <extracomment>The file dialog&apos;s type of file: WAV sound files. Keep (*.wav).</extracomment>
        <translation>Fichier Microsoft Wave (*.wav)</translation>
    </message>
    <message>
        <source>%1%</source>
        <extracomment>The balance readout, a narrow box: %1 is the percentage, 0 (obstacle on the left) to 100 (on the right).</extracomment>
        <translation>%1&#xa0;%</translation>
    </message>
</context>
<context>
    <name>Product</name>
    <message>
        <source>Kormel obstacle detection system</source>
        <extracomment>The program&apos;s name: the window&apos;s title and every message box&apos;s title.</extracomment>
        <translation>Détection d&apos;obstacles Kormel</translation>
    </message>
</context>
<context>
    <name>Scene</name>
    <message>
        <source>Detection Area</source>
        <extracomment>The caption of the light-red areas in front of and behind the car, where an obstacle is warned of (a narrow box).</extracomment>
        <translation>Zone de détection</translation>
    </message>
</context>
<context>
    <name>SoundMessage</name>
    <message>
        <source>The sound device reported no error</source>
        <extracomment>A message box: what the sound card reported after a request that failed for another reason.</extracomment>
        <translation>La carte son ne signale aucune erreur</translation>
    </message>
    <message>
        <source>The sound server refused the request</source>
        <extracomment>A message box: the sound server (PulseAudio or PipeWire) said no to the warning sound.</extracomment>
        <translation>Le serveur de son a refusé la demande</translation>
    </message>
    <message>
        <source>There is no sound device with this number</source>
        <extracomment>A message box: the sound card chosen in the list is no longer there.</extracomment>
        <translation>Aucune carte son ne porte ce numéro</translation>
    </message>
    <message>
        <source>The sound device is not open</source>
        <extracomment>A message box.</extracomment>
        <translation>La carte son n&apos;est pas ouverte</translation>
    </message>
    <message>
        <source>No sound server is running</source>
        <extracomment>A message box: neither PulseAudio nor PipeWire answers, so no warning can sound.</extracomment>
        <translation>Aucun serveur de son n&apos;est en marche</translation>
    </message>
    <message>
        <source>Not enough memory to play this sound</source>
        <extracomment>A message box.</extracomment>
        <translation>Mémoire insuffisante pour jouer ce son</translation>
    </message>
    <message>
        <source>The sound device was given an invalid request</source>
        <extracomment>A message box.</extracomment>
        <translation>La carte son a reçu une demande non valide</translation>
    </message>
    <message>
        <source>The connection to the sound server was lost</source>
        <extracomment>A message box: the sound server stopped while the program was using it.</extracomment>
        <translation>La connexion au serveur de son a été perdue</translation>
    </message>
    <message>
        <source>The sound server is not answering</source>
        <extracomment>A message box: the sound server took too long to answer.</extracomment>
        <translation>Le serveur de son ne répond pas</translation>
    </message>
    <message>
        <source>The sound device was removed</source>
        <extracomment>A message box: the sound card was unplugged.</extracomment>
        <translation>La carte son a été retirée</translation>
    </message>
    <message>
        <source>The sound server refused the connection</source>
        <extracomment>A message box: the sound server does not let this program connect (for example without its access cookie).</extracomment>
        <translation>Le serveur de son a refusé la connexion</translation>
    </message>
    <message>
        <source>The sound device cannot play this format</source>
        <extracomment>A message box: the sound file&apos;s coding, sample size or channels cannot be played.</extracomment>
        <translation>La carte son ne peut pas lire ce format</translation>
    </message>
    <message>
        <source>The sound device is still playing this sound</source>
        <extracomment>A message box.</extracomment>
        <translation>La carte son joue encore ce son</translation>
    </message>
    <message>
        <source>The sound was not prepared for the device</source>
        <extracomment>A message box.</extracomment>
        <translation>Le son n&apos;a pas été préparé pour la carte son</translation>
    </message>
    <message>
        <source>The sound device reported an unknown error</source>
        <extracomment>A message box.</extracomment>
        <translation>La carte son signale une erreur inconnue</translation>
    </message>
    <message>
        <source>Error opening input file, rc = %1</source>
        <extracomment>A message box: the sound file cannot be opened. %1 is the system&apos;s error number (2: no such file).</extracomment>
        <translation>Erreur à l&apos;ouverture du fichier son (code %1)</translation>
    </message>
    <message>
        <source>Not a wave file</source>
        <extracomment>A message box: the chosen file is no WAV sound file.</extracomment>
        <translation>Ce n&apos;est pas un fichier WAV</translation>
    </message>
    <message>
        <source>Couldn&apos;t get format chunk</source>
        <extracomment>A message box: the WAV file lacks its &quot;fmt &quot; part, which describes the sound.</extracomment>
        <translation>Description du format introuvable dans le fichier WAV</translation>
    </message>
    <message>
        <source>Error reading format</source>
        <extracomment>A message box: the description of the sound in the WAV file cannot be read.</extracomment>
        <translation>Erreur de lecture du format</translation>
    </message>
    <message>
        <source>This sound has no valid frame size</source>
        <extracomment>A message box: the WAV file gives 0 bytes for one sample of all channels.</extracomment>
        <translation>Ce son n&apos;a pas de taille de bloc valide</translation>
    </message>
    <message>
        <source>Couldn&apos;t get data chunk</source>
        <extracomment>A message box: the WAV file has no &quot;data&quot; part (the samples) after its description.</extracomment>
        <translation>Données du son introuvables dans le fichier WAV</translation>
    </message>
    <message>
        <source>Not enough memory to load this sound</source>
        <extracomment>A message box.</extracomment>
        <translation>Mémoire insuffisante pour charger ce son</translation>
    </message>
    <message>
        <source>Error reading data</source>
        <extracomment>A message box: the samples of the WAV file cannot be read.</extracomment>
        <translation>Erreur de lecture des données du son</translation>
    </message>
</context>
<context>
    <name>Zone</name>
    <message>
        <source>Front</source>
        <extracomment>The zone readout, a narrow box: the obstacle is in front of the car.</extracomment>
        <translation>Avant</translation>
    </message>
    <message>
        <source>Rear</source>
        <extracomment>The zone readout, a narrow box: the obstacle is behind the car.</extracomment>
        <translation>Arrière</translation>
    </message>
    <message>
        <source>Side</source>
        <extracomment>The zone readout, a narrow box: the obstacle is beside the car, where no warning sounds.</extracomment>
        <translation>Côté</translation>
    </message>
</context>
</TS>
