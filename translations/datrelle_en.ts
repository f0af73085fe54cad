<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>TDateStep</name>
    <message>
        <source>%1日 </source>
        <translation>%1d </translation>
    </message>
    <message>
        <source>Step3 新しい日時を指定してください</source>
        <translation>Step 3: New date and time</translation>
    </message>
    <message>
        <source>日時を指定</source>
        <translation>Set date</translation>
    </message>
    <message>
        <source>時間帯</source>
        <translation>Time zones</translation>
    </message>
    <message>
        <source>ファイル名から</source>
        <translation>From file name</translation>
    </message>
    <message>
        <source>ずらす</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>選んだ写真すべてに同じ日時を書き込みます</source>
        <translation>Writes the same date and time into every selected photo</translation>
    </message>
    <message>
        <source>選んだ写真の日付をそれぞれ、いまの値から指定した時間だけずらします</source>
        <translation>Moves the dates of each selected photo from their current values by the time set here</translation>
    </message>
    <message>
        <source>選んだ写真の時刻を、あるタイムゾーンの時計から別のタイムゾーンの時計に直します（夏時間は写真ごとの日付で決まります）</source>
        <translation>Converts the times of the selected photos from one time zone&apos;s clock to another&apos;s (daylight saving time is worked out at each photo&apos;s own date)</translation>
    </message>
    <message>
        <source>選んだ写真それぞれに、ファイル名にある日時（IMG_20190615_102030 など）を書き込みます</source>
        <translation>Writes into each selected photo the date and time its file name holds (IMG_20190615_102030 and the like)</translation>
    </message>
    <message>
        <source>日付</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>時刻を指定します</source>
        <translation>Sets the time</translation>
    </message>
    <message>
        <source>+ は後へ、- は前へずらします</source>
        <translation>+ moves the dates later, - earlier</translation>
    </message>
    <message>
        <source>ずらす時間を指定します</source>
        <translation>Sets the time to shift by</translation>
    </message>
    <message>
        <source> 日</source>
        <translation> d</translation>
    </message>
    <message>
        <source> 時間</source>
        <translation> h</translation>
    </message>
    <message>
        <source> 分</source>
        <translation> min</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>写真の時刻が示しているタイムゾーン</source>
        <translation>The time zone the photos&apos; times are in</translation>
    </message>
    <message>
        <source>時刻を直す先のタイムゾーン</source>
        <translation>The time zone to convert the times to</translation>
    </message>
    <message>
        <source>基準写真に合わせる</source>
        <translation>Match Reference Photo</translation>
    </message>
    <message>
        <source>いま表示している写真の作成日が、カレンダーの日付とこの時刻になるように、ずらす時間を設定します</source>
        <translation>Sets the shift so that the date taken of the photo shown becomes the calendar&apos;s day at this time</translation>
    </message>
    <message>
        <source>ファイルの日時</source>
        <translation>File time</translation>
    </message>
    <message>
        <source>書き込んだ時刻</source>
        <translation>Time of writing</translation>
    </message>
    <message>
        <source>元のまま</source>
        <translation>Unchanged</translation>
    </message>
    <message>
        <source>写真の新しい日時</source>
        <translation>Photo&apos;s new date</translation>
    </message>
    <message>
        <source>日付を変更した写真の、ファイルとしての更新日時をどうするかを選びます</source>
        <translation>Chooses what becomes of the file modification time of each photo whose dates change</translation>
    </message>
    <message>
        <source>ファイル名の日時</source>
        <translation>Date in file name</translation>
    </message>
    <message>
        <source>選んだ写真それぞれに、Google Takeout の JSON ファイル（写真.json など）にある撮影日時を、このコンピュータのタイムゾーンの時刻で書き込みます</source>
        <translation>Writes into each selected photo the time it was taken as its Google Takeout JSON file (photo.json and the like) gives it, in this computer&apos;s time zone</translation>
    </message>
    <message>
        <source>JSONの撮影日時</source>
        <translation>Date in JSON</translation>
    </message>
    <message>
        <source>Google Takeout の JSON ファイルから</source>
        <translation>From the Google Takeout JSON file</translation>
    </message>
</context>
<context>
    <name>TFileListModel</name>
    <message>
        <source>カメラ: </source>
        <translation>Camera: </translation>
    </message>
    <message>
        <source>（記録なし）</source>
        <translation>(not recorded)</translation>
    </message>
    <message>
        <source>EXIFのほかの日付: %1個</source>
        <translation>Dates beyond EXIF: %1</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source>作成日</source>
        <translation>Date taken</translation>
    </message>
    <message>
        <source>更新日</source>
        <translation>Date modified</translation>
    </message>
    <message>
        <source>新しい作成日</source>
        <translation>New date taken</translation>
    </message>
    <message>
        <source>カメラ</source>
        <translation>Camera</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>はい</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>いいえ</source>
        <translation>No</translation>
    </message>
    <message>
        <source>デジカメ写真の日付情報を変更します(TIFF,RAWは処理できません)</source>
        <translation>Changes the dates recorded in digital camera photos (not for TIFF or RAW files)</translation>
    </message>
    <message>
        <source>デジカメ写真の格納フォルダを指定してください。</source>
        <translation>Choose the folder that holds the camera photos.</translation>
    </message>
    <message>
        <source>Step1 写真が入ったフォルダを選択してください</source>
        <translation>Step 1: Choose the photo folder</translation>
    </message>
    <message>
        <source>デジカメ写真の格納フォルダを指定</source>
        <translation>Choose Photo Folder...</translation>
    </message>
    <message>
        <source>検索するフォルダの深さ</source>
        <translation>Search depth</translation>
    </message>
    <message>
        <source>普通は、このままで構いません</source>
        <translation>Usually this can stay as it is</translation>
    </message>
    <message>
        <source>画像表示</source>
        <translation>Show pictures</translation>
    </message>
    <message>
        <source>中断</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Step2 変更するファイルを選択してください</source>
        <translation>Step 2: Select the files to change</translation>
    </message>
    <message>
        <source>(Shift/Ctrlクリックで複数選択）</source>
        <translation>(Shift/Ctrl+click selects several)</translation>
    </message>
    <message>
        <source>Step4 &quot;日付を変更&quot;を押してください</source>
        <translation>Step 4: Press &quot;Change Dates&quot;</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>日付を変更</source>
        <translation>Change Dates</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>画像フォルダを開く(&amp;O)</source>
        <translation>&amp;Open Picture Folder...</translation>
    </message>
    <message>
        <source>サムネイルのない写真も表示(&amp;A)</source>
        <translation>&amp;Also List Photos Without a Thumbnail</translation>
    </message>
    <message>
        <source>EXIFの日付だけを書き換える(&amp;E)</source>
        <translation>Write &amp;EXIF Dates Only</translation>
    </message>
    <message>
        <source>動画とほかの形式の写真も表示(&amp;V)</source>
        <translation>List &amp;Videos and Other Photo Formats</translation>
    </message>
    <message>
        <source>動画の時刻(&amp;T)</source>
        <translation>Video &amp;Time</translation>
    </message>
    <message>
        <source>自動（ファイルの記録から判断）</source>
        <translation>Automatic (as the File Tells)</translation>
    </message>
    <message>
        <source>現地時刻</source>
        <translation>Local Time</translation>
    </message>
    <message>
        <source>同じカメラの写真を選択</source>
        <translation>Select Photos of the Same Camera</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>終了(&amp;Q)</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ヘルプを表示</source>
        <translation>Show Help</translation>
    </message>
    <message>
        <source>Quillfern Softwareのページ</source>
        <translation>Quillfern Software Website</translation>
    </message>
    <message>
        <source>バージョン情報</source>
        <translation>About Datrelle</translation>
    </message>
    <message>
        <source>カメラの列を表示</source>
        <translation>Show Camera Column</translation>
    </message>
    <message>
        <source>ヘルプファイルがありません。
アプリを再インストールしてください</source>
        <translation>The help file is missing.
Please reinstall the program.</translation>
    </message>
    <message>
        <source>ヘルプを表示するプログラムが見つかりません。
ブラウザで次のファイルを開いてください:
%1</source>
        <translation>No program was found to show the help.
Open this file in a web browser:
%1</translation>
    </message>
    <message>
        <source>デジカメ写真の日付情報を変更します&lt;br&gt;Changes the recorded date of camera photos.</source>
        <translation>Changes the recorded date of camera photos.</translation>
    </message>
    <message>
        <source>ずらす %1</source>
        <translation>shift %1</translation>
    </message>
    <message>
        <source>ずらす %1 → %2</source>
        <translation>shift %1 → %2</translation>
    </message>
    <message>
        <source>ファイル名から</source>
        <translation>from file names</translation>
    </message>
    <message>
        <source>日付を変更 %1</source>
        <translation>set date %1</translation>
    </message>
    <message numerus="yes">
        <source>%1（%n枚）</source>
        <translation>
            <numerusform>%1 (%n photo)</numerusform>
            <numerusform>%1 (%n photos)</numerusform>
        </translation>
    </message>
    <message>
        <source>中断しました。</source>
        <translation>Stopped: </translation>
    </message>
    <message>
        <source>基準にする写真を一覧でクリックしてください。</source>
        <translation>Click the reference photo in the list first.</translation>
    </message>
    <message>
        <source>この写真には作成日も更新日もないので、基準にできません。</source>
        <translation>This photo has neither a date taken nor a modification date, so it cannot be the reference.</translation>
    </message>
    <message>
        <source>ずらす時間が %1 になり、100年を超えるので設定できません。</source>
        <translation>The shift would be %1, more than 100 years: it cannot be set.</translation>
    </message>
    <message>
        <source>日付を変更 (%1)</source>
        <translation>Change Dates (%1)</translation>
    </message>
    <message>
        <source>ほかのプログラムの書き込みが終わるのを待っています（%1）</source>
        <translation>Waiting for another program to finish writing (%1)</translation>
    </message>
    <message numerus="yes">
        <source>%n枚の写真は、いま「%1」で変更したばかりです。
同じ変更をもう一度しますか?</source>
        <translation>
            <numerusform>%n photo was just changed by &quot;%1&quot;.
Make the same change again?</numerusform>
            <numerusform>%n photos were just changed by &quot;%1&quot;.
Make the same change again?</numerusform>
        </translation>
    </message>
    <message>
        <source>一部を書き込めませんでした: </source>
        <translation>Partly written: </translation>
    </message>
    <message>
        <source>書き込めませんでした: </source>
        <translation>Not written: </translation>
    </message>
    <message>
        <source>次にフォルダを読み込むときから、サムネイルのない写真も表示します</source>
        <translation>From the next folder read on, photos without a thumbnail are listed too</translation>
    </message>
    <message>
        <source>次にフォルダを読み込むときから、サムネイルのある写真だけを表示します</source>
        <translation>From the next folder read on, only photos with a thumbnail are listed</translation>
    </message>
    <message>
        <source>設定ファイルを読み込めないため、既定の設定を使います。</source>
        <translation>The settings file cannot be read; the default settings are used.</translation>
    </message>
    <message>
        <source>(1 MiBを超えるファイルは設定ファイルとして読みません)</source>
        <translation>(a file larger than 1 MiB is not read as settings)</translation>
    </message>
    <message>
        <source>このファイルは書き換えません。</source>
        <translation>This file is left as it is.</translation>
    </message>
    <message>
        <source>設定ファイルを保存できませんでした。</source>
        <translation>The settings could not be saved.</translation>
    </message>
    <message>
        <source>(読み込めないファイルは置き換えません)</source>
        <translation>(a file that cannot be read is not replaced)</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U): %1</source>
        <translation>&amp;Undo: %1</translation>
    </message>
    <message>
        <source>取り消し用の記録を書き込めません（%1）。
写真はそのままです。</source>
        <translation>The undo journal cannot be written (%1).
The photos are left as they are.</translation>
    </message>
    <message>
        <source>取り消し用の記録が壊れています</source>
        <translation>the undo journal is damaged</translation>
    </message>
    <message>
        <source>元に戻せませんでした: </source>
        <translation>Not restored: </translation>
    </message>
    <message numerus="yes">
        <source>(ほか%n枚)</source>
        <translation>
            <numerusform>(%n more)</numerusform>
            <numerusform>(%n more)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n枚の写真を元に戻せませんでした:</source>
        <translation>
            <numerusform>%n photo could not be restored:</numerusform>
            <numerusform>%n photos could not be restored:</numerusform>
        </translation>
    </message>
    <message>
        <source>JSONから</source>
        <translation>from JSON sidecars</translation>
    </message>
</context>
</TS>
