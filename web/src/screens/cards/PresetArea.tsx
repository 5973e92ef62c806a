// Saved layout presets: choose, apply, save, delete, export and import.
import { useState } from 'react';
import { errorMessage } from '../../services/lib/errorText';
import { exportLayoutPresetFile, importLayoutPresetFile, type LayoutPresetConfig } from '../../services/files/layoutPresetFile';
import { useCardStore } from './cardStore';
import { BUTTON, Field, INPUT, SELECT, Section } from './controls';
import { newPresetId, presetToOverwrite } from './presets';
import type { CardStudioTexts } from './texts';

export function PresetArea({
  t,
  currentConfig,
  applyConfig,
}: {
  t: CardStudioTexts;
  currentConfig: () => LayoutPresetConfig;
  applyConfig: (config: LayoutPresetConfig) => void;
}) {
  const presets = useCardStore((s) => s.layoutPresets);
  const [selectedId, setSelectedId] = useState('');
  const [name, setName] = useState('');
  const [status, setStatus] = useState('');
  const selected = presets.find((p) => p.id === selectedId);

  const choose = (id: string) => {
    const preset = presets.find((p) => p.id === id);
    setSelectedId(preset ? id : '');
    setName(preset ? preset.name : '');
  };

  const save = () => {
    const trimmed = name.trim();
    if (trimmed === '') {
      setStatus(t.presetNameRequired);
      return;
    }
    const existing = presetToOverwrite(useCardStore.getState().layoutPresets, selectedId, trimmed);
    const preset = { id: existing?.id ?? newPresetId(), name: trimmed, config: currentConfig(), updatedAt: Date.now() };
    useCardStore.getState().saveLayoutPreset(preset);
    setSelectedId(preset.id);
    setName(preset.name);
    setStatus(t.presetSaved);
  };

  const apply = () => {
    if (!selected) return;
    applyConfig(selected.config);
    setName(selected.name);
    setStatus(t.presetApplied);
  };

  const remove = () => {
    if (!selected) return;
    useCardStore.getState().removeLayoutPreset(selected.id);
    setSelectedId('');
    setName('');
    setStatus(t.presetDeleted);
  };

  const exportAll = async () => {
    const list = useCardStore.getState().layoutPresets;
    if (list.length === 0) {
      setStatus(t.noPresetsToExport);
      return;
    }
    try {
      if (await exportLayoutPresetFile(list)) setStatus(t.presetsExported);
    } catch (error) {
      setStatus(t.presetExportFailed + ': ' + errorMessage(error));
    }
  };

  const importFile = async () => {
    try {
      const list = await importLayoutPresetFile();
      if (list === null) return;
      useCardStore.getState().importLayoutPresets(list);
      setStatus(t.presetsImported + ' (' + list.length + ')');
    } catch (error) {
      setStatus(t.presetImportFailed + ': ' + errorMessage(error));
    }
  };

  return (
    <Section title={t.presets}>
      <div style={{ display: 'flex', gap: 6 }}>
        <select aria-label={t.presets} style={{ ...SELECT, flex: 1, minWidth: 0 }} value={selected ? selectedId : ''} onChange={(e) => choose(e.target.value)}>
          <option value="">{t.noPreset}</option>
          {presets.map((p) => (
            <option key={p.id} value={p.id}>
              {p.name}
            </option>
          ))}
        </select>
        <button type="button" style={BUTTON} disabled={!selected} onClick={apply}>
          {t.applyPreset}
        </button>
      </div>
      <Field label={t.presetName} htmlFor="card-preset-name">
        <div style={{ display: 'flex', gap: 6 }}>
          <input
            id="card-preset-name"
            aria-label={t.presetName}
            placeholder={t.presetNamePlaceholder}
            style={{ ...INPUT, flex: 1, minWidth: 0 }}
            value={name}
            onChange={(e) => {
              setName(e.target.value);
              if (selected && e.target.value !== selected.name) setSelectedId('');
            }}
          />
          <button type="button" style={{ ...BUTTON, whiteSpace: 'nowrap' }} onClick={save}>
            {t.savePreset}
          </button>
        </div>
      </Field>
      <div style={{ display: 'flex', gap: 6 }}>
        <button type="button" data-preset-action="import" style={BUTTON} onClick={() => void importFile()}>
          {t.importPresets}
        </button>
        <button type="button" data-preset-action="export" style={BUTTON} onClick={() => void exportAll()}>
          {t.exportPresets}
        </button>
        <button type="button" data-preset-action="delete" style={{ ...BUTTON, marginLeft: 'auto' }} disabled={!selected} onClick={remove}>
          {t.deletePreset}
        </button>
      </div>
      {status !== '' && (
        <div data-preset-status="" style={{ fontSize: 11, color: 'var(--text-muted)' }}>
          {status}
        </div>
      )}
    </Section>
  );
}
